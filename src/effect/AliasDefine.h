#pragma once

#include "effect/EffectMenuDefine.h"

#include <string>

namespace Effect {

class EffectService;

// The registry's entry of one alias file "%Alias%\<name>.<extension>" (extension "object" or
// "effect") with the menu settings of section "Effect.<extension>.<name>". Media and target
// are those of the file's first effect, read when first asked. UI thread only.
class AliasDefine : public EffectMenuDefine {
public:
    AliasDefine(System::IniFile& store, const EffectService& registry, std::wstring name, std::wstring extension,
                uint8_t kind, int order);

    std::wstring getName() const override { return name_; }
    uint8_t getType() override { return kind_; }
    // 0 while the file names no registered effect; the file is read again at the next query.
    uint8_t getMediaType() override;
    uint8_t getTargetType() override;

    const std::wstring& getExtension() const { return extension_; }
    // Expanded.
    std::wstring getFilePath() const;

private:
    void loadAliasInfo();

    const EffectService& registry_;
    std::wstring name_;
    std::wstring extension_;
    uint8_t kind_;
    uint8_t media_ = 0;
    uint8_t target_ = 0;
};

} // namespace Effect
