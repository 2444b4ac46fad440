#pragma once

#include "system/IniFile.h"

#include <string>
#include <vector>

// Settings bound to the fields of their owner, grouped in a section of the main settings store.
// UI thread only.
namespace System::Config {

class Section;

class Parameter {
public:
    // Appends itself to the section; the owner constructs its parameters in field order.
    Parameter(Section& section, const char* key);
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;
    virtual ~Parameter() = default;

    const std::string& getKey() const { return key_; }

    // Sets the bound field from a stored value; text that does not parse gives the default.
    virtual void loadValue(const IniFile::VALUE& value) = 0;
    // Overwrites the stored text with the bound field.
    virtual void saveValue(std::string& text) const = 0;
    virtual void resetValue() = 0;

private:
    std::string key_;
};

// The default is the field's value when the parameter is built, so that it is written once, where
// the field is declared (before its parameter).
template <typename T> class Value {
public:
    explicit Value(T* field) : field_(field), default_(*field) {}

protected:
    T* field_;
    T default_;
};

class Int : public Parameter, public Value<int> {
public:
    Int(Section& section, const char* key, int* field) : Parameter(section, key), Value(field) {}
    void loadValue(const IniFile::VALUE& value) override;
    void saveValue(std::string& text) const override;
    void resetValue() override { *field_ = default_; }
};

class Float : public Parameter, public Value<float> {
public:
    Float(Section& section, const char* key, float* field) : Parameter(section, key), Value(field) {}
    void loadValue(const IniFile::VALUE& value) override;
    void saveValue(std::string& text) const override;
    void resetValue() override { *field_ = default_; }
};

class String : public Parameter, public Value<std::wstring> {
public:
    String(Section& section, const char* key, std::wstring* field) : Parameter(section, key), Value(field) {}
    void loadValue(const IniFile::VALUE& value) override;
    void saveValue(std::string& text) const override;
    void resetValue() override { *field_ = default_; }
};

// A section without a name is neither loaded nor written.
class Section {
public:
    Section() = default;
    explicit Section(std::string name) : name_(std::move(name)), named_(true) {}
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    const std::string& getName() const { return name_; }
    void add(Parameter& parameter) { parameters_.push_back(&parameter); }

    // A missing section or key, or text that does not parse, gives the default.
    void load(IniFile& store);
    // Every parameter is written, changed or not; keys of other owners stay untouched.
    void save(IniFile& store) const;

private:
    std::string name_;
    bool named_ = false;
    std::vector<Parameter*> parameters_;
};

// Loads its section from the store when built and writes it back when destroyed; the store is
// saved to disk as a whole when it goes, after every owner has written back.
class Binding {
public:
    Binding(Section& section, IniFile& store);
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    ~Binding();

private:
    Section& section_;
    IniFile& store_;
};

} // namespace System::Config
