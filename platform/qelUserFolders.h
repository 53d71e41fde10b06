#pragma once
// The user's Documents and Pictures folders. On Linux these are the XDG user directories:
// XDG_DOCUMENTS_DIR and XDG_PICTURES_DIR of "$XDG_CONFIG_HOME/user-dirs.dirs" (XDG_CONFIG_HOME
// defaults to "$HOME/.config"), else "$HOME/Documents" and "$HOME/Pictures". Tests redirect
// them with HOME or XDG_CONFIG_HOME, as a user would.
#include <string>

namespace QVD {

class qelUserFolders
{
public:
    // The folder, created when it does not exist yet (as a desktop session does at login).
    // Empty when there is no home folder to start from or the folder cannot be created.
    static std::string getDocumentsFolder();
    static std::string getPicturesFolder();

    // The value of `key` in the text of a user-dirs.dirs file, with a leading "$HOME"
    // replaced by `home`; empty when the key is missing or its value is neither absolute nor
    // relative to $HOME (the only two forms the file may hold).
    static std::string parseUserDirs(const std::string& fileText, const std::string& key,
                                     const std::string& home);
};

}  // namespace QVD
