#include "HeadlessBrowser.h"

#include "TempFolder.h"

namespace quorvella::test
{

namespace
{
    // The browser on its own profile and home folders, made for the run and deleted after it. A
    // file page may read another file page's document (a page that frames another at a phone's
    // width reads what the framed one shows).
    ProcessResult runBrowser (std::vector<std::string> arguments, int width, int height)
    {
        const TempFolder profile;
        LaunchOptions launch;
        launch.arguments = { "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--allow-file-access-from-files",
                             "--user-data-dir=" + profile.path().getFullPathName().toStdString(),
                             "--window-size=" + std::to_string (width) + "," + std::to_string (height) };
        launch.arguments.insert (launch.arguments.end(), arguments.begin(), arguments.end());
        launch.environment = { { "HOME", profile.path().getFullPathName().toStdString() } };
        return runProcess ("/usr/bin/chromium", launch);
    }
}

ProcessResult HeadlessBrowser::dumpDom (const juce::String& url, int width, int height)
{
    return runBrowser ({ "--dump-dom", url.toStdString() }, width, height);
}

ProcessResult HeadlessBrowser::screenshot (const juce::String& url, const juce::File& png, int width, int height)
{
    return runBrowser ({ "--screenshot=" + png.getFullPathName().toStdString(), url.toStdString() }, width, height);
}

juce::String HeadlessBrowser::fileUrl (const juce::File& file, const juce::String& fragment)
{
    const auto address = juce::URL (file).toString (false);
    return fragment.isEmpty() ? address : address + "#" + fragment;
}

} // namespace quorvella::test
