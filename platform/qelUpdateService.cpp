/*
 * Keeps one process-wide record that every function here changes or copies under the same mutex. A
 * reader gets its own copy, so it sees whole calls only and can use the result while others go on
 * recording. No order of calls is enforced.
 */
#include "qelUpdateService.h"

#include <mutex>

namespace {

std::mutex recordMutex;
QVD::qelUpdateServiceRecord record;

std::wstring wideOrEmpty(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring();
}

}  // namespace

void win_sparkle_set_appcast_url(const char* url)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    // Null is stored as empty text, because a std::string must not be assigned a null pointer.
    record.appcastUrl = url ? url : "";
    record.calls.push_back("set_appcast_url");
}

void win_sparkle_set_app_details(const wchar_t* company_name, const wchar_t* app_name,
                                 const wchar_t* app_version)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    record.companyName = wideOrEmpty(company_name);
    record.appName = wideOrEmpty(app_name);
    record.appVersion = wideOrEmpty(app_version);
    record.calls.push_back("set_app_details");
}

void win_sparkle_init()
{
    std::lock_guard<std::mutex> lock(recordMutex);
    record.running = true;
    record.calls.push_back("init");
}

const char* win_sparkle_check_update_with_ui()
{
    std::lock_guard<std::mutex> lock(recordMutex);
    record.calls.push_back("check_update_with_ui");
    return "This build has no update service.";
}

void win_sparkle_cleanup()
{
    std::lock_guard<std::mutex> lock(recordMutex);
    // Only the flag is reset; the details and the call list outlive the clean-up.
    record.running = false;
    record.calls.push_back("cleanup");
}

namespace QVD {

qelUpdateServiceRecord getUpdateServiceRecord()
{
    std::lock_guard<std::mutex> lock(recordMutex);
    return record;
}

}  // namespace QVD
