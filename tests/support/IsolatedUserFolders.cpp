/*
 * Redirects the application-data folder for the life of an object and puts the user's setting back
 * afterwards. On Windows the constructor takes a named mutex, saves the registry value and
 * overwrites it; the destructor restores the value and then lets the mutex go. Elsewhere two
 * environment variables do the job. Both variants build their paths from the same temporary home.
 */
#include "IsolatedUserFolders.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <vector>
#endif

namespace quorvella::test
{

#if JUCE_WINDOWS

namespace
{
    constexpr const wchar_t* shellFoldersKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    constexpr const wchar_t* appDataValue = L"AppData";
}

// The registry value as it was (its type too: normally REG_EXPAND_SZ "%USERPROFILE%\..."), and
// a system-wide lock held meanwhile: the value belongs to the user, not to this process, so test
// programs running side by side take turns (else one would save another's redirection as the
// value to restore).
struct IsolatedUserFolders::SavedShellFolder
{
    // FALSE creates the mutex without owning it, so the wait below is what takes the turn, whoever
    // created the name first.
    SavedShellFolder() : turn (CreateMutexW (nullptr, FALSE, L"Local\\QuorvellaTestUserFolders"))
    {
        if (turn != nullptr)
            WaitForSingleObject (turn, INFINITE);
    }

    ~SavedShellFolder()
    {
        if (turn != nullptr)
        {
            // A mutex belongs to the thread that took it, so this object must be destroyed on the
            // thread that created it.
            ReleaseMutex (turn);
            CloseHandle (turn);
        }
    }

    HANDLE turn;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    bool existed = false;
};

// The lock is taken in the initialiser list, before the registry is read, so the value saved is
// not one another waiting test has just set.
IsolatedUserFolders::IsolatedUserFolders()
    : savedShellFolder (std::make_unique<SavedShellFolder>())
{
    applicationDataFolder().createDirectory();

    HKEY key = nullptr;

    if (RegCreateKeyExW (HKEY_CURRENT_USER, shellFoldersKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;

    DWORD size = 0;

    // The first query fetches the type and size, the second the bytes. If the value is absent,
    // existed stays false and the destructor deletes the value instead of restoring it.
    if (RegQueryValueExW (key, appDataValue, nullptr, &savedShellFolder->type, nullptr, &size) == ERROR_SUCCESS)
    {
        savedShellFolder->data.resize (size);
        savedShellFolder->existed = RegQueryValueExW (key, appDataValue, nullptr, &savedShellFolder->type,
                                                      savedShellFolder->data.data(), &size) == ERROR_SUCCESS;
    }

    const auto redirected = applicationDataFolder().getFullPathName();
    // The size is in bytes and includes the terminating null: a path of 20 characters takes 21 * 2
    // = 42.
    RegSetValueExW (key, appDataValue, 0, REG_SZ, reinterpret_cast<const BYTE*> (redirected.toWideCharPointer()),
                    static_cast<DWORD> (static_cast<size_t> (redirected.length() + 1) * sizeof (wchar_t)));
    RegCloseKey (key);
}

// The body runs before the members are destroyed, so the value is restored while the mutex is
// still held.
IsolatedUserFolders::~IsolatedUserFolders()
{
    HKEY key = nullptr;

    if (RegOpenKeyExW (HKEY_CURRENT_USER, shellFoldersKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return;

    if (savedShellFolder->existed)
        RegSetValueExW (key, appDataValue, 0, savedShellFolder->type, savedShellFolder->data.data(),
                        static_cast<DWORD> (savedShellFolder->data.size()));
    else
        RegDeleteValueW (key, appDataValue);

    RegCloseKey (key);
}

juce::File IsolatedUserFolders::applicationDataFolder() const
{
    return home / "AppData/Roaming";
}

#else

IsolatedUserFolders::IsolatedUserFolders()
{
    // XDG_CONFIG_HOME is set to the .config folder inside the new HOME, so code that consults
    // either variable ends up in the same place.
    environment.set ("HOME", home.path().getFullPathName().toStdString())
               .set ("XDG_CONFIG_HOME", applicationDataFolder().getFullPathName().toStdString());
}

IsolatedUserFolders::~IsolatedUserFolders() = default;

juce::File IsolatedUserFolders::applicationDataFolder() const
{
    return home / ".config";
}

#endif

} // namespace quorvella::test
