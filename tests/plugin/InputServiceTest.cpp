/*
 * Tests InputService's choice of reader, its file-handle cache and its track names with
 * FakeReader, a reader that gives a fixed answer per spec and records each call. A table of
 * ServiceCase rows registers readers, sets their priorities and ext settings, rebuilds the
 * extension tables, then issues requests and compares which reader answered, how often each was
 * asked and how many handles stay cached. Further tests cover openFile's error messages, the
 * built-in readers' tables and filters, the ext setting, a registration that throws, and
 * InputFile's time-to-frame rounding and base reads.
 */
#include "plugin/input/InputService.h"

#include "plugin/input/ReadBuffers.h"
#include "support/MessageBoxRecorder.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Plugin::InputFile;
using Plugin::InputPlugin;
using Plugin::MediaType;

// refuse returns nullptr, open returns a new file, fail throws from open.
enum class Answer { refuse, open, fail };

struct ReaderSpec {
    std::wstring name;
    std::wstring ext; // the "ext" setting; empty: the filter's "*.tst"
    InputPlugin::Flags readerFlags = InputPlugin::Flag::video;
    // Relative order only; the table loop adds 100 after registration.
    int priority = 0;
    Answer answer = Answer::open;
    InputFile::Flags fileFlags = InputFile::Flag::video;
    int frames = 100;
};

// A reader that answers every open the same way and counts what it was asked.
class FakeReader : public InputPlugin {
public:
    // Explicit length keeps the embedded NULs, so the filter offers exactly the extension tst.
    explicit FakeReader(const ReaderSpec& spec)
        : InputPlugin(spec.name, std::wstring(L"TstFile (*.tst)\0*.tst\0\0", 24), spec.readerFlags), spec_(spec)
    {
    }

    std::shared_ptr<InputFile> open(const std::wstring& path, int track) override
    {
        // Counted and recorded before the answer, so refusals and throws show up in opens, tracks
        // and paths too.
        ++opens;
        tracks.push_back(track);
        paths.push_back(path);
        if (spec_.answer == Answer::fail) {
            throw System::Exception::fromMessage("FakeReader::open", "broken reader.");
        }
        if (spec_.answer == Answer::refuse) {
            return nullptr;
        }
        // The file's plugin pointer is not set here, yet the tests read file->plugin->name, so the
        // service must fill it in.
        auto file = std::make_shared<InputFile>();
        file->flags = spec_.fileFlags;
        file->frameNum = spec_.frames;
        return file;
    }

    int opens = 0;
    std::vector<int> tracks;
    std::vector<std::wstring> paths;

private:
    ReaderSpec spec_;
};

struct Request {
    std::wstring name;
    MediaType type;
    // The reader that opened the answer; empty: no file.
    std::wstring answeredBy;
};

struct ServiceCase {
    const char* title;
    std::vector<ReaderSpec> readers;
    int fileHandleMax;
    std::vector<Request> requests;
    // Compared index by index with the readers, so each row needs one count per reader.
    std::vector<int> opens; // per reader, in the order of `readers`
    // Handles left in the cache after all requests of the row.
    size_t cached;
};

const MediaType video = MediaType::video;
const MediaType audio = MediaType::audio;
constexpr InputFile::Flags both = InputFile::Flags{InputFile::Flag::video, InputFile::Flag::audio};

std::vector<ServiceCase> serviceCases()
{
    return {
        {"the lower priority is asked first and its refusal passes the file on",
         {{L"late", L"", InputPlugin::Flag::video, 5}, {L"early", L"", InputPlugin::Flag::video, 0, Answer::refuse}},
         20,
         {{L"a.tst", video, L"late"}},
         {1, 1},
         1},
        {"a reader whose open throws counts as a refusal",
         {{L"broken", L"", InputPlugin::Flag::video, 0, Answer::fail}, {L"good", L"", InputPlugin::Flag::video, 1}},
         20,
         {{L"a.tst", video, L"good"}},
         {1, 1},
         1},
        {"an empty piece of \"ext\" offers files without extension",
         {{L"any", L"avi,,mp4"}},
         20,
         {{L"C:\\media\\noext", video, L"any"}, {L"clip.MP4", video, L"any"}, {L"clip.mov", video, L""}},
         {2},
         2},
        {"a track name reaches the reader with its track; 51 is refused before any reader",
         {{L"tracks", L"", InputPlugin::Flag::video, 0, Answer::open,
           InputFile::Flags{InputFile::Flag::video, InputFile::Flag::multiTrack}}},
         20,
         {{L":5a.tst", video, L"tracks"}, {L":ba.tst", video, L"tracks"}, {L":ca.tst", video, L""}, {L":", video, L""}},
         {2},
         2},
        {"FileHandleMax 0 evicts every file at once, yet callers get it",
         {{L"movie"}},
         0,
         {{L"a.tst", video, L"movie"}, {L"a.tst", video, L"movie"}},
         {2},
         0},
        {"a movie is opened once while it stays cached",
         {{L"movie"}},
         20,
         {{L"a.tst", video, L"movie"}, {L"a.tst", video, L"movie"}},
         {1},
         1},
        {"a still image is opened again on every request",
         {{L"still", L"", InputPlugin::Flags{InputPlugin::Flag::video, InputPlugin::Flag::image}, 0, Answer::open,
           InputFile::Flag::video, 1}},
         20,
         {{L"a.tst", video, L"still"}, {L"a.tst", video, L"still"}},
         {2},
         0},
        {"a one-frame file with sound is kept",
         {{L"jingle", L"", InputPlugin::Flags{InputPlugin::Flag::video, InputPlugin::Flag::audio}, 0, Answer::open,
           both, 1}},
         20,
         {{L"a.tst", video, L"jingle"}, {L"a.tst", audio, L"jingle"}, {L"a.tst", audio, L"jingle"}},
         {2},
         2},
        {"a file cached for audio does not answer video: the video reader is asked",
         {{L"sound", L"", InputPlugin::Flag::audio, 0, Answer::open, InputFile::Flag::audio},
          {L"picture", L"", InputPlugin::Flag::video, 1}},
         20,
         {{L"a.tst", audio, L"sound"}, {L"a.tst", video, L"picture"}, {L"a.tst", audio, L"sound"}},
         {1, 1},
         2},
        {"an opened file without the asked type is an error, not the next reader's turn",
         {{L"mute", L"", InputPlugin::Flags{InputPlugin::Flag::video, InputPlugin::Flag::audio}, 0, Answer::open,
           InputFile::Flag::audio},
          {L"later", L"", InputPlugin::Flag::video, 1}},
         20,
         {{L"a.tst", video, L""}},
         {1, 0},
         0},
        {"the least recently used file leaves first",
         {{L"movie"}},
         2,
         {{L"a.tst", video, L"movie"},
          {L"b.tst", video, L"movie"},
          {L"a.tst", video, L"movie"},
          {L"c.tst", video, L"movie"},
          {L"b.tst", video, L"movie"},
          {L"a.tst", video, L"movie"}},
         {5},
         2},
        {"an empty name or an unknown extension gives nothing",
         {{L"movie"}},
         20,
         {{L"", video, L""}, {L"a.xyz", video, L""}, {L"a.tst", audio, L""}},
         {0},
         0},
    };
}

class InputServiceTest : public ::testing::Test {
protected:
    Cache::VideoReadBuffer videoBuffer;
    Cache::AudioReadBuffer audioBuffer;
};

TEST_F(InputServiceTest, ServiceCases)
{
    for (const ServiceCase& row : serviceCases()) {
        SCOPED_TRACE(row.title);
        Plugin::InputService service;
        // Set before any request, so every open is subject to the row's limit.
        service.setFileHandleMax(row.fileHandleMax);
        std::vector<std::shared_ptr<FakeReader>> readers;
        for (const ReaderSpec& spec : row.readers) {
            readers.push_back(std::make_shared<FakeReader>(spec));
            service.registerPlugin(readers.back());
            // Set after registration, replacing the registration number; +100 keeps every fake
            // behind the four built-ins while preserving their order.
            readers.back()->priority = spec.priority + 100;
            readers.back()->ext = spec.ext;
        }
        // Rebuilt once all priorities and ext settings are in place, since the requests are routed
        // through these tables.
        service.updateExtTypeList();
        for (const Request& request : row.requests) {
            SCOPED_TRACE(request.name);
            const auto file = service.getInputFile(request.name, request.type);
            if (request.answeredBy.empty()) {
                EXPECT_EQ(file, nullptr);
            } else {
                ASSERT_NE(file, nullptr);
                EXPECT_EQ(file->plugin->name, request.answeredBy);
            }
        }
        for (size_t i = 0; i < readers.size(); ++i) {
            EXPECT_EQ(readers[i]->opens, row.opens[i]) << "reader " << i;
        }
        EXPECT_EQ(service.getFileHandleCache().getCount(), row.cached);
    }
}

TEST_F(InputServiceTest, TrackNamesReachTheReaderWithoutTheirPrefix)
{
    Plugin::InputService service;
    auto reader = std::make_shared<FakeReader>(ReaderSpec{L"tracks"});
    service.registerPlugin(reader);
    service.updateExtTypeList();
    ASSERT_NE(service.getInputFile(L":5a.tst", video), nullptr);
    ASSERT_NE(service.getInputFile(Plugin::InputService::MakeMultiTrackFileName(L"a.tst", 50), video), nullptr);
    ASSERT_NE(service.getInputFile(L"a.tst", video), nullptr);
    // The track prefix is stripped before the reader sees the path; the plain name reaches it as
    // track 0.
    EXPECT_EQ(reader->tracks, (std::vector<int>{5, 50, 0}));
    EXPECT_EQ(reader->paths, (std::vector<std::wstring>{L"a.tst", L"a.tst", L"a.tst"}));
    // Each track is a cache entry of its own.
    EXPECT_EQ(service.getFileHandleCache().getCount(), 3u);

    EXPECT_EQ(Plugin::InputService::MakeMultiTrackFileName(L"a.tst", 0), L"a.tst");
    EXPECT_EQ(Plugin::InputService::MakeMultiTrackFileName(L"a.tst", 1), L":1a.tst");
    // Valid tracks run from 0 to 50; track 0 gives the plain name and any other adds a colon
    // prefix.
    EXPECT_THROW(Plugin::InputService::MakeMultiTrackFileName(L"a.tst", 51), System::Exception);
    EXPECT_THROW(Plugin::InputService::MakeMultiTrackFileName(L"a.tst", -1), System::Exception);
}

TEST_F(InputServiceTest, OpenFileNamesEachFailure)
{
    Plugin::InputService service;
    auto reader =
        std::make_shared<FakeReader>(ReaderSpec{L"refuser", L"", InputPlugin::Flag::video, 0, Answer::refuse});
    service.registerPlugin(reader);
    service.updateExtTypeList();
    const auto messageOf = [&](const std::wstring& name, MediaType type) {
        try {
            service.openFile(name, type);
        } catch (const System::Exception& error) {
            return std::string(error.what());
        }
        // Returned when nothing throws, so the find checks below fail instead of passing silently.
        return std::string("no error");
    };
    // Each failure has its own message: a bad track prefix, an extension no reader claims, and a
    // reader that refuses.
    EXPECT_NE(messageOf(L":ca.tst", video).find("invalid track index."), std::string::npos);
    EXPECT_NE(messageOf(L"a.mov", video).find("not supported file."), std::string::npos);
    EXPECT_NE(messageOf(L"a.tst", video).find("can not open file."), std::string::npos);
}

TEST_F(InputServiceTest, BuiltInReadersFillTheExtensionTablesAndFilters)
{
    Plugin::InputService service;
    const auto namesOf = [](const Plugin::InputService::ExtList& list, const std::wstring& extension) {
        std::vector<std::wstring> names;
        if (auto found = list.find(extension); found != list.end()) {
            for (const auto& reader : found->second) {
                names.push_back(reader->name);
            }
        }
        return names;
    };
    const std::wstring image = L"Uncompressed Image File Reader";
    const std::wstring wic = L"WIC image file reader";
    const std::wstring avi = L"AVI/AVI2 File Reader";
    const std::wstring wave = L"Wave File Reader";
    // Lists are in priority order: bmp is offered to the uncompressed reader before the WIC
    // reader, tga only to the uncompressed one, and wav only to audio while avi serves both.
    EXPECT_EQ(namesOf(service.getVideoExtList(), L"bmp"), (std::vector<std::wstring>{image, wic}));
    EXPECT_EQ(namesOf(service.getImageExtList(), L"tga"), (std::vector<std::wstring>{image}));
    EXPECT_EQ(namesOf(service.getVideoExtList(), L"gif"), (std::vector<std::wstring>{wic}));
    EXPECT_EQ(namesOf(service.getAudioExtList(), L"wav"), (std::vector<std::wstring>{wave}));
    EXPECT_TRUE(namesOf(service.getVideoExtList(), L"wav").empty());
    EXPECT_EQ(namesOf(service.getVideoExtList(), L"avi"), (std::vector<std::wstring>{avi}));
    EXPECT_EQ(namesOf(service.getAudioExtList(), L"avi"), (std::vector<std::wstring>{avi}));

    // Each extension appears once in the combined filter; explicit lengths keep the NULs that
    // separate the description from the pattern.
    const std::wstring videoFilter = std::wstring(L"VideoFile (*.bmp;*.tga;*.png;*.jpg;*.gif;*.avi)\0", 48) +
                                     std::wstring(L"*.bmp;*.tga;*.png;*.jpg;*.gif;*.avi\0", 36);
    EXPECT_EQ(service.getVideoFileFilter(), videoFilter);
    EXPECT_EQ(service.getAudioFileFilter(), std::wstring(L"AudioFile (*.avi;*.wav)\0*.avi;*.wav\0", 36));

    // Registration numbers are the default priorities.
    std::vector<int> priorities;
    for (const auto& reader : service.getPluginList()) {
        priorities.push_back(reader->priority);
    }
    EXPECT_EQ(priorities, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(InputServiceTest, TheExtensionSettingKeepsOnlyWhatDiffersFromTheFilter)
{
    FakeReader reader(ReaderSpec{L"r"});
    EXPECT_EQ(reader.getExtList(), (std::vector<std::wstring>{L"tst"}));
    // A setting equal to the filter's own list is stored as empty; a differing one is kept as
    // given, and getExtList then splits it with its empty piece.
    reader.setExtList(L"tst");
    EXPECT_EQ(reader.ext, L"");
    reader.setExtList(L"tst,,avi");
    EXPECT_EQ(reader.ext, L"tst,,avi");
    EXPECT_EQ(reader.getExtList(), (std::vector<std::wstring>{L"tst", L"", L"avi"}));
    reader.setExtList(L"");
    EXPECT_EQ(reader.ext, L"");
}

// A reader whose making fails, as a plug-in with a broken table would.
class UnmakeableReader : public FakeReader {
public:
    UnmakeableReader() : FakeReader(ReaderSpec{L"unmakeable"})
    {
        // Throws after the FakeReader base is built, so registerPlugin sees a failed construction.
        throw System::Exception::fromMessage("UnmakeableReader", "no table.");
    }
};

TEST_F(InputServiceTest, AFailedRegistrationIsShownAndTakesNoNumber)
{
    Plugin::InputService service;
    // The failure is caught and shown in one message box naming the class and the error text; it
    // takes no registration number, so next gets 4 after the four built-ins and the list holds
    // five readers.
    service.registerPlugin<UnmakeableReader>();
    auto next = std::make_shared<FakeReader>(ReaderSpec{L"next"});
    service.registerPlugin(next);
    const auto boxes = Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"failed to register input plugin. [class {anonymous}::UnmakeableReader]"),
              std::wstring::npos)
        << testing::PrintToString(boxes[0].text);
    EXPECT_NE(boxes[0].text.find(L"no table."), std::wstring::npos);
    EXPECT_EQ(service.getPluginList().size(), 5u);
    EXPECT_EQ(next->priority, 4);
}

TEST(InputFileTest, TimeToFrameRoundsThenClampsWithTheUpperBoundWinning)
{
    struct Row {
        int rate, scale, frames;
        double time;
        int frame;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Frame is time times rate over scale, rounded, clamped below at 0 and then above at frames
    // minus 1, so with 0 frames the bound -1 wins. Worked: 1 s at 30000/1001 is 29.97, which gives
    // 30; 0.5 frames rounds up to 1 and 0.49 down to 0; 1e9 and infinity clamp to 99, minus
    // infinity and NaN give 0; scale 0 gives 99, and 0/0 at time 0 gives 0.
    const Row rows[] = {
        {30000, 1001, 100, 1.0, 30}, {30000, 1001, 100, 1e9, 99}, {30000, 1001, 100, -1.0, 0},
        {30, 1, 100, 0.5 / 30, 1},   {30, 1, 100, 0.49 / 30, 0},  {30, 1, 0, 0.0, -1},
        {30, 1, 0, 5.0, -1},         {30, 1, 100, inf, 99},       {30, 1, 100, -inf, 0},
        {30, 1, 100, nan, 0},        {30, 0, 100, 1.0, 99},       {0, 0, 100, 0.0, 0},
    };
    for (const Row& row : rows) {
        InputFile file;
        file.rate = row.rate;
        file.scale = row.scale;
        file.frameNum = row.frames;
        EXPECT_EQ(file.timeToFrame(row.time), row.frame) << row.rate << "/" << row.scale << " t=" << row.time;
    }
}

TEST(InputFileTest, TheBaseReadsNothing)
{
    InputFile file;
    // A default InputFile has no reader behind it, so both reads throw.
    EXPECT_THROW(file.readVideo(0), System::Exception);
    EXPECT_THROW(file.readAudio(0), System::Exception);
}

} // namespace
