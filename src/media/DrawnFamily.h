#pragma once

#include <dwrite.h>
#include <wrl/client.h>

#include <string>

namespace Media {

// The family of the system collection that DirectWrite draws Latin text of the named family
// with: the family itself when it is installed, otherwise the face its fallback chooses, which
// is what the user interface shows for a missing family. Null when nothing is drawn. Any thread.
Microsoft::WRL::ComPtr<IDWriteFontFamily> findDrawingFamily(IDWriteFactory& factory, const std::wstring& family);

} // namespace Media
