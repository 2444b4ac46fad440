#pragma once

#include <memory>
#include <string>

namespace Media {
class ModelBuffer;
}

namespace Effect {

// The OBJ reader with the input readers' table deciding which textures a model may use; the
// model cache's loader and the dropped-file check share it. Empty on any failure.
std::shared_ptr<Media::ModelBuffer> loadModelFile(const std::wstring& path, bool adjust);

} // namespace Effect
