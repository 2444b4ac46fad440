#pragma once

#include "media/RawAudioBuffer.h"
#include "plugin/output/AviFileWriter.h"
#include "system/AlignedBuffer.h"
#include "worker/WorkerThread.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace Plugin {

// Writes an AVI's frames on a thread of its own, in the order queued, so that the next frame is
// fetched and converted while the last one goes to the disk. At most `depth` frames wait; their
// picture buffers are reused, so an export allocates them once. The first failed write fails
// every later call, and the frames after it are not written.
class AviFrameWriteQueue {
public:
    AviFrameWriteQueue(AviFileWriter& writer, int32_t depth);
    // Stops the thread; frames still queued are dropped unwritten (a failed or aborted export).
    ~AviFrameWriteQueue();
    AviFrameWriteQueue(const AviFrameWriteQueue&) = delete;
    AviFrameWriteQueue& operator=(const AviFrameWriteQueue&) = delete;

    // A buffer for the next frame's picture, of at least bytes; no queued frame uses it.
    System::AlignedBuffer takePictureBuffer(uint32_t bytes);
    // Queues the frame, waiting while `depth` frames wait; throws an earlier write's failure.
    void write(System::AlignedBuffer picture, uint32_t pictureBytes, std::shared_ptr<Media::RawAudioBuffer> audio);
    // Returns once every queued frame is written; throws the first write's failure.
    void flush();

private:
    void throwFailure();

    AviFileWriter& writer_;
    std::mutex mutex_;
    std::vector<System::AlignedBuffer> free_;
    std::exception_ptr failure_;
    // Last: stopped before the buffers and the failure go.
    Worker::WorkerThread thread_{"AviFrameWriter"};
};

} // namespace Plugin
