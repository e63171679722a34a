#include "common/FileReplacement.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace quorvella
{

TEST (FileReplacement, CreatesFoldersAndReplacesContentButNeverAFolder)
{
    test::TempFolder temp;
    const auto file = temp / "a/b/out.json";

    EXPECT_TRUE (replaceFileWithText (file, "{\"x\": 1.0, \"y\": [1, 2]}"));
    EXPECT_TRUE (replaceFileWithText (file, "{}"));
    EXPECT_EQ (file.loadFileAsString(), "{}");
    EXPECT_FALSE (replaceFileWithText (temp.path(), "{}"));
    EXPECT_EQ (file.loadFileAsString(), "{}");
}

} // namespace quorvella
