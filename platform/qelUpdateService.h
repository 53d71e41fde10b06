#pragma once
// The update service as the program uses it: the feed address, the application's details,
// start-up, a check on the user's request and the clean-up at quitting. This build has no
// update service: every call is recorded and nothing goes online, downloads or runs.
#include <string>
#include <vector>

void win_sparkle_set_appcast_url(const char* url);
void win_sparkle_set_app_details(const wchar_t* company_name, const wchar_t* app_name,
                                 const wchar_t* app_version);
void win_sparkle_init();
// Never finds an update. Returns the text that the caller shows the user.
const char* win_sparkle_check_update_with_ui();
void win_sparkle_cleanup();

namespace QVD {

// What the update service has been told so far.
struct qelUpdateServiceRecord
{
    std::string appcastUrl;
    std::wstring companyName;
    std::wstring appName;
    std::wstring appVersion;
    bool running = false;            // between init and cleanup
    std::vector<std::string> calls;  // the functions called, in order, without the prefix
};

qelUpdateServiceRecord getUpdateServiceRecord();

}  // namespace QVD
