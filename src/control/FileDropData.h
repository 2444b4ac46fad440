#pragma once

#include <objidl.h>
#include <wrl/client.h>

#include <string>
#include <vector>

namespace Control {

// A data object carrying full file paths as a file list (CF_HDROP in global memory), the form a
// file dragged out of a folder view takes; our own because Wine's shell builds none
// (SHCreateDataObject is not implemented there). Each GetData hands out a fresh copy that the
// receiver releases. Any thread (the data is fixed at construction).
Microsoft::WRL::ComPtr<IDataObject> createFileDropData(const std::vector<std::wstring>& paths);

} // namespace Control
