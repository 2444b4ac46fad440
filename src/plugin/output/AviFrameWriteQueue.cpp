/*
 * Runs AviFileWriter::writeFrame calls as tasks on thread_, sharing free_ and failure_ with the
 * caller under mutex_. write throws any stored failure and then queues a frame; each task writes
 * it, keeps any exception it throws, and returns the picture buffer to free_ for takePictureBuffer
 * to hand out again.
 */
#include "plugin/output/AviFrameWriteQueue.h"

#include <utility>

namespace Plugin {

AviFrameWriteQueue::AviFrameWriteQueue(AviFileWriter& writer, int32_t depth) : writer_(writer)
{
    thread_.setMax(depth);
}

AviFrameWriteQueue::~AviFrameWriteQueue()
{
    thread_.stop();
}

System::AlignedBuffer AviFrameWriteQueue::takePictureBuffer(uint32_t bytes)
{
    System::AlignedBuffer buffer;
    {
        const std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            buffer = std::move(free_.back());
            free_.pop_back();
        }
    }
    buffer.allocMemory(bytes);
    return buffer;
}

void AviFrameWriteQueue::write(System::AlignedBuffer picture, uint32_t pictureBytes,
                               std::shared_ptr<Media::RawAudioBuffer> audio)
{
    throwFailure();
    auto frame = std::make_shared<System::AlignedBuffer>(std::move(picture));
    thread_.addTask(0, [this, frame, pictureBytes, audio = std::move(audio)] {
        {
            const std::lock_guard lock(mutex_);
            // Once a write has failed, the tasks after it write nothing.
            if (failure_) {
                return;
            }
        }
        try {
            // The sound takes sampleCount * blockAlign bytes.
            writer_.writeFrame(frame->data(), pictureBytes, audio->data.data(), audio->sampleCount * audio->blockAlign,
                               audio->sampleCount);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
        }
        const std::lock_guard lock(mutex_);
        // The buffer goes back to free_ whether the write succeeded, failed or was skipped.
        free_.push_back(std::move(*frame));
    });
}

void AviFrameWriteQueue::flush()
{
    thread_.waitIdle();
    throwFailure();
}

void AviFrameWriteQueue::throwFailure()
{
    const std::lock_guard lock(mutex_);
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

} // namespace Plugin
