#pragma once

#include "dialog/DialogTemplate.h"

#include <string>

namespace Dialog {

class DialogItemInteger;
class DialogItemNumber;

// A length entered in seconds or in frames; typing into one field rewrites the other through
// the scene's frame rate. The caller adds both items and reads the frames after OK. No OK
// button: Enter confirms and the dialog opens at the pointer. UI thread only.
class FrameLengthDialog : public DialogTemplate {
public:
    // Frames per second = rate / scale; both positive.
    FrameLengthDialog(const wchar_t* title, int rate, int scale);

    // A seconds field (0 up to the seconds of maxFrames) and a frames field starting at frames.
    void addLengthItems(int frames, int maxFrames);
    // Rewrites the field the user did not change from the one they did; the text written is
    // remembered first, so its own change notification finds nothing new and nothing echoes.
    void updateLength();

    // "60" at 30000/1001 gives "2.002"; a text that does not read gives an empty text.
    std::wstring framesToSeconds(const std::wstring& frames) const;
    // Rounded to the nearest frame; a result outside int gives "0".
    std::wstring secondsToFrames(const std::wstring& seconds) const;

    DialogItemInteger* framesItem = nullptr;
    DialogItemNumber* secondsItem = nullptr;
    std::wstring lastFramesText;
    std::wstring lastSecondsText;

protected:
    bool procMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
    void onInitDialog() override { updateLength(); }

private:
    int rate_;
    int scale_;
};

} // namespace Dialog
