#pragma once
// A group of typed user options under one section of the user settings document. The owner
// declares its value fields first and the group after them, adds one parameter per field, and
// loads the group; the group stores the fields back into the document when it is destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"

namespace System {

class Config {
public:
    class Parameter {
    public:
        explicit Parameter(const char* key) : key_(key) {}
        virtual ~Parameter() = default;
        const char* key() const { return key_; }
        virtual void load(const IniFile::VALUE& value) = 0;
        virtual void store(IniFile::VALUE& value) const = 0;
        virtual void reset() = 0;

    private:
        const char* key_;
    };

    template <class T>
    class Value : public Parameter {
    public:
        Value(const char* key, T* field, T fallback) : Parameter(key), field_(field), default_(std::move(fallback)) {}
        void reset() override { *field_ = default_; }

    protected:
        T* field_;
        T default_;
    };

    class Int : public Value<int32_t> {
    public:
        using Value::Value;
        void load(const IniFile::VALUE& value) override;
        void store(IniFile::VALUE& value) const override;
    };
    class Float : public Value<float> {
    public:
        using Value::Value;
        void load(const IniFile::VALUE& value) override;
        void store(IniFile::VALUE& value) const override;
    };
    class String : public Value<std::wstring> {
    public:
        using Value::Value;
        void load(const IniFile::VALUE& value) override;
        void store(IniFile::VALUE& value) const override;
    };

    // A null section leaves the group unbound: it neither loads nor stores.
    explicit Config(const char* section) : section_(section) {}
    ~Config() { save(); }
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    Config& add(const char* key, int32_t* field, int32_t fallback) { return add<Int>(key, field, fallback); }
    Config& add(const char* key, float* field, float fallback) { return add<Float>(key, field, fallback); }
    Config& add(const char* key, std::wstring* field, std::wstring fallback) {
        return add<String>(key, field, std::move(fallback));
    }

    // Binds the group to the document and sets every field from it; a missing or malformed value
    // gives that field its default. A null document gives every field its default, unbound.
    void load(IniFile* document);
    // Loads from the user settings file, or gives every field its default when the settings
    // service does not exist (tests of one service alone).
    void loadUser();
    // Writes every field into the bound document, creating the section and keys as needed.
    void save();

    const char* section() const { return section_; }

private:
    template <class P, class T>
    Config& add(const char* key, T* field, T fallback) {
        parameters_.push_back(std::make_unique<P>(key, field, std::move(fallback)));
        return *this;
    }

    const char* section_;
    std::vector<std::unique_ptr<Parameter>> parameters_;
    IniFile* document_ = nullptr;
};

}  // namespace System
