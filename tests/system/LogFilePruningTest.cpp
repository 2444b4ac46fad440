/*
 * Checks which log names System::LogFilePruning::selectFilesToDelete returns for deletion, given a
 * limit on kept files and the name of the open file. Only names in the logger's own prefix, time
 * stamp and .log form count, matched regardless of case, and the open file is never returned.
 */
#include "system/LogFilePruning.h"

#include <gtest/gtest.h>

using System::LogFilePruning::selectFilesToDelete;

TEST(LogFilePruning, OnlyOwnNamesAreTakenOldestFirstByTimeStamp)
{
    const std::wstring open = L"sorvel2_2024-05-01_10-00-00-000.log";
    // Listing order is not age order.
    const std::vector<std::wstring> names = {
        L"sorvel2_2024-04-30_23-59-59-999.log",
        L"other.log",
        L"sorvel2_2023-12-31_00-00-00-000.log",
        open,
        L"SORVEL2_2024-04-01_00-00-00-000.LOG",
        L"sorvel2_2024-04-15_00-00-00-000.log.bak",
        L"sorvel2_latest.log",
        L"sorvel2_2024-13-xx_00-00-00-000.log",
    };
    struct Case {
        int maxFileNum;
        std::vector<std::wstring> expected;
    };
    // Four names qualify (three stamped ones, upper case included, plus the open file), so a limit
    // of n deletes 4 - n; results run from the newest deleted name to the oldest.
    const Case cases[] = {
        {5, {}},
        {3, {L"sorvel2_2023-12-31_00-00-00-000.log"}},
        {2, {L"SORVEL2_2024-04-01_00-00-00-000.LOG", L"sorvel2_2023-12-31_00-00-00-000.log"}},
        {1,
         {L"sorvel2_2024-04-30_23-59-59-999.log", L"SORVEL2_2024-04-01_00-00-00-000.LOG",
          L"sorvel2_2023-12-31_00-00-00-000.log"}},
        // The open file stays even when nothing should be kept.
        {0,
         {L"sorvel2_2024-04-30_23-59-59-999.log", L"SORVEL2_2024-04-01_00-00-00-000.LOG",
          L"sorvel2_2023-12-31_00-00-00-000.log"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(selectFilesToDelete(names, c.maxFileNum, open), c.expected) << "MaxFileNum " << c.maxFileNum;
    }
}

TEST(LogFilePruning, AnOpenFileOlderThanTheOthersIsStillKept)
{
    // The clock went back since the last run.
    const std::wstring open = L"sorvel2_2020-01-01_00-00-00-000.log";
    const std::vector<std::wstring> names = {open, L"sorvel2_2024-01-01_00-00-00-000.log",
                                             L"sorvel2_2024-02-01_00-00-00-000.log"};
    // Three own names with a limit of 2 means one deletion; the open file is oldest but skipped,
    // so the older of the other two goes.
    EXPECT_EQ(selectFilesToDelete(names, 2, open), std::vector<std::wstring>{L"sorvel2_2024-01-01_00-00-00-000.log"});
}
