#include "plugin/filter/ProjectTrust.h"

#include "support/TempInstall.h"
#include "system/ErrorReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace Plugin;

namespace {

// The trust question answered by the test, counted.
class ProjectTrustTest : public ::testing::Test {
protected:
    class CountedQuestion : public System::ErrorReport::Reporter {
    public:
        explicit CountedQuestion(ProjectTrustTest& test) : test_(test) {}
        bool confirm(const std::wstring&) override
        {
            ++test_.questions;
            return test_.answer;
        }

    private:
        ProjectTrustTest& test_;
    };

    std::wstring project(const std::string& content)
    {
        const auto path = install_.install() / L"projects" / (L"p" + std::to_wstring(++serial_) + L".svp2");
        TempInstall::write(path, content);
        return path.wstring();
    }

    std::filesystem::path store() const { return install_.data() / L"project_trust.txt"; }

    TempInstall install_;
    int serial_ = 0;
    int questions = 0;
    bool answer = false;
    const System::SeamInstall<std::unique_ptr<System::ErrorReport::Reporter>> question_{
        System::ErrorReport::reporter(), std::make_unique<CountedQuestion>(*this)};
};

TEST_F(ProjectTrustTest, AProjectFromElsewhereIsAskedAboutUntilAccepted)
{
    const std::wstring foreign = project("[project]\nforeign");
    EXPECT_FALSE(ProjectTrust::accept(foreign, true));
    EXPECT_FALSE(ProjectTrust::accept(foreign, true));
    EXPECT_EQ(questions, 2);
    answer = true;
    EXPECT_TRUE(ProjectTrust::accept(foreign, true));
    answer = false;
    // Accepted once: known by its content from now on, under any name.
    EXPECT_TRUE(ProjectTrust::accept(foreign, true));
    EXPECT_TRUE(ProjectTrust::accept(project("[project]\nforeign"), true));
    EXPECT_EQ(questions, 3);
    // The same name with other content is a new project.
    TempInstall::write(foreign, "[project]\nchanged");
    EXPECT_FALSE(ProjectTrust::accept(foreign, true));
    EXPECT_EQ(questions, 4);
}

TEST_F(ProjectTrustTest, ProjectsSavedHereAndProjectsWithoutCodeAreNotAskedAbout)
{
    const std::wstring saved = project("[project]\nsaved here");
    ProjectTrust::remember(saved);
    EXPECT_TRUE(ProjectTrust::accept(saved, true));
    EXPECT_TRUE(ProjectTrust::accept(project("[project]\nno code"), false));
    EXPECT_EQ(questions, 0);
    // A file that cannot be read is not accepted, and not asked about.
    EXPECT_FALSE(ProjectTrust::accept(saved + L".missing", true));
    EXPECT_EQ(questions, 0);
}

TEST_F(ProjectTrustTest, TheStoreKeepsOnlyHashesAndTheMostRecentOnes)
{
    TempInstall::write(store(), "garbage\r\n" + std::string(64, 'g') + "\r\n" + std::string(100000, 'a') + "\n");
    const std::wstring first = project("[project]\nfirst");
    ProjectTrust::remember(first);
    EXPECT_TRUE(ProjectTrust::accept(first, true));
    // The store filled up behind the first one (each save rewrites it, so a thousand saves are
    // written here at once); one more pushes the oldest out.
    std::string full = TempInstall::read(store());
    EXPECT_EQ(full.size(), 66u) << "only the first one's hash is kept";
    for (size_t i = 1; i < ProjectTrust::maxRemembered; ++i) {
        char hash[65];
        std::snprintf(hash, sizeof(hash), "%064zx", i);
        full += std::string(hash) + "\r\n";
    }
    TempInstall::write(store(), full);
    EXPECT_TRUE(ProjectTrust::accept(first, true));
    ProjectTrust::remember(project("[project]\nlast"));
    EXPECT_LE(std::filesystem::file_size(store()), ProjectTrust::maxRemembered * 66);
    EXPECT_FALSE(ProjectTrust::accept(first, true));
    EXPECT_EQ(questions, 1);
}

} // namespace
