#pragma once

#include <stdint.h>

// What the test output plug-in saw during its last func_output, read by the tests through the
// plug-in's "GetTestRecord".
struct TestOutputRecord {
    int32_t outputCalls;
    int32_t width;
    int32_t height;
    int32_t rate;
    int32_t scale;
    int32_t frameCount;
    int32_t audioRate;
    int32_t sampleCount;
    wchar_t saveFile[260];
    int32_t framesRead;
    uint64_t frameChecksum;
    int64_t samplesRead;
    uint64_t sampleChecksum;
    int32_t sawAbort;
    int32_t remainingCalls;
    // Hostile calls: an unknown code gives a cleared picture, unknown tags and bad ranges give
    // nothing, a huge count gives no more than the range.
    int32_t unknownCodeCleared;
    int32_t badTagRead;
    int32_t negativeFirstRead;
    int32_t hugeCountRead;
    int32_t beyondEndRead;
    int32_t configCalls;
};
