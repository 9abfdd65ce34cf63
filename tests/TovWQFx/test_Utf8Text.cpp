// Paths and passwords a C++ program holds as UTF-8 reach the file system and the encryption as
// the same characters a managed caller's string or an outside tool's UTF-8 argument gives.

#include <string>

#include "Database.h"
#include "File.h"
#include "WqfxTestSupport.h"
#include "tovRefCountedObject.h"
#include "tovStr.h"

using tov::PtrRef;
using tov::Str;
using tov::wqfx::Database;
using tov::wqfx::File;
using tov::wqfx::FileSettings;

namespace {

class Utf8TextTest : public WqfxTest
{
};

// The outside tool reads its password argument in a UTF-8 locale, whatever the test's own.
int sevenZipTest(const std::string& password, const std::string& archive)
{
    return runCommand("LC_ALL=C.UTF-8 7z t -p" + quote(password) + " " + quote(archive)).status;
}

}  // namespace

TEST_F(Utf8TextTest, NonAsciiPathAndPasswordRoundTrip)
{
    struct Case
    {
        std::string name;
        std::string password;
        Str managedPassword;  // as a managed caller's string holds it
    };
    const Case cases[] = {{"Pr\xC3\xBC" "fung.wqfx", "p\xC3\xA4ss", Str(u"p\u00e4ss")},
                          {"Pr\xC3\xBC" "fung \xF0\x9F\x93\x90.wqfx", "p\xC3\xA4ss\xF0\x9F\x94\x91", Str(u"p\u00e4ss\U0001F511")}};
    for (const Case& c : cases)
    {
        const std::string& name = c.name;
        const std::string& password = c.password;
        SCOPED_TRACE(name);
        const std::string archive = path(name);
        {
            FileSettings settings;
            settings.password = Str::fromUtf8(password);
            PtrRef<File> file(new File);
            ASSERT_TRUE(file->create(Str::fromUtf8(archive), settings)) << log();
            PtrRef<Database> database(new Database(file.get(), Str::fromUtf8("Pr\xC3\xBC" "fung"), 1));
            writeNodesAndElements(database.get());
            writeStateInfo(database.get());
            writeGeometry(database.get());
            ASSERT_TRUE(file->close()) << log();
        }
        // The name on disk is the UTF-8 bytes of the name given.
        EXPECT_EQ(1u, folderNames(m_dir).count(name));
        EXPECT_EQ(0, sevenZipTest(password, archive));
        EXPECT_NE(0, sevenZipTest("p\xE4ss", archive));

        PtrRef<File> file(new File);
        // The byte-by-byte widening of the same bytes is another password.
        EXPECT_FALSE(file->open(Str::fromUtf8(archive), Str(password)));
        ASSERT_TRUE(file->open(Str::fromUtf8(archive), c.managedPassword)) << log();
        ASSERT_EQ(1u, file->databaseCount());
        EXPECT_EQ(Str(u"Pr\u00fcfung"), file->database(0)->name());
        EXPECT_TRUE(file->close());
        EXPECT_EQ(std::string::npos, log().find(password)) << "a password reached the log";
        std::filesystem::remove(archive);
        clearLog();
    }
}
