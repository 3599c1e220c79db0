#include "media/ModelLoaderObj.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cwctype>
#include <fstream>
#include <stdexcept>
#include <type_traits>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "media/ResourceService.h"

namespace Media {
namespace {

constexpr const char* kPlace = "Media::ModelLoaderObj::loadFromFile";

// Calls line(keyword, arguments) for every non-empty line of the file; false when it cannot be read.
// The file is read in large blocks: a line at a time through the stream costs more than the
// parsing, and a whole file of hundreds of megabytes would be held for nothing.
template <class Line>
bool readLines(const std::wstring& path, Line&& line, uint32_t* number = nullptr) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return false;
    constexpr size_t kBlock = 1 << 20, kMaxLine = 16 << 20;
    std::string text;
    bool first = true, end = false;
    while (!end) {
        // Keep the unfinished last line of the previous block and append the next block.
        const size_t kept = text.size();
        text.resize(kept + kBlock);
        in.read(text.data() + kept, std::streamsize(kBlock));
        const size_t got = size_t(in.gcount());
        text.resize(kept + got);
        end = got < kBlock;
        if (in.bad()) return false;
        std::string_view rest(text);
        if (first) {
            // Text in UTF-16 or UTF-32 would read as no lines at all: refuse it by name.
            const bool wide = rest.size() >= 2 && ((uint8_t(rest[0]) == 0xff && uint8_t(rest[1]) == 0xfe) ||
                                                   (uint8_t(rest[0]) == 0xfe && uint8_t(rest[1]) == 0xff));
            if (wide) throw System::makeException(kPlace, "unsupported text encoding", "the file is not UTF-8 or ANSI text");
            if (rest.substr(0, 3) == "\xef\xbb\xbf") rest.remove_prefix(3);
            first = false;
        }
        if (text.find('\0', kept) != std::string::npos)
            throw System::makeException(kPlace, "unsupported text encoding", "the file is not UTF-8 or ANSI text");
        while (!rest.empty()) {
            const size_t newline = rest.find('\n');
            if (newline == std::string_view::npos && !end) break;  // completed by the next block
            std::string_view row = rest.substr(0, newline);
            if (number) ++*number;
            rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
            if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
            while (!row.empty() && (row.front() == ' ' || row.front() == '\t')) row.remove_prefix(1);
            if (row.empty()) continue;
            size_t length = 0;
            while (length < row.size() && uint8_t(row[length]) > 0x20) ++length;
            std::string_view keyword = row.substr(0, length), arguments = row.substr(length);
            if (!arguments.empty() && arguments.front() == ' ') arguments.remove_prefix(1);
            line(keyword, arguments);
        }
        // A line never ends within the file's first blocks: no OBJ or MTL text is like that.
        if (rest.size() > kMaxLine)
            throw System::makeFormatException(kPlace, "line too long", L"line %u (largest %u bytes)",
                                              number ? *number + 1 : 0, unsigned(kMaxLine));
        text.erase(0, text.size() - rest.size());
    }
    return true;
}

// The number at the start of the text as std::stof and std::stoi read it (blanks and one sign
// first, anything after the number ignored), without their copy of the text; throws where they
// throw: no number, or one out of range. Hexadecimal floats are left to std::stof.
template <class Number>
Number readNumber(std::string_view text) {
    while (!text.empty() && std::isspace(uint8_t(text.front()))) text.remove_prefix(1);
    std::string_view digits = text;
    const bool plus = !digits.empty() && digits.front() == '+';
    if (plus) digits.remove_prefix(1);
    if (plus && !digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        throw std::invalid_argument("not a number");
    if constexpr (std::is_floating_point_v<Number>) {
        const std::string_view magnitude = digits.substr(!digits.empty() && digits.front() == '-');
        if (magnitude.size() > 1 && magnitude[0] == '0' && (magnitude[1] == 'x' || magnitude[1] == 'X'))
            return std::stof(std::string(text));
    }
    Number value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) throw std::out_of_range("number out of range");
    if (error != std::errc()) throw std::invalid_argument("not a number");
    return value;
}

float toFloat(std::string_view text) { return readNumber<float>(text); }
int32_t toInt(std::string_view text) { return readNumber<int32_t>(text); }

// UTF-8 when the bytes are valid UTF-8, else the system code page.
std::wstring fileNameText(const std::string& bytes) {
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0) > 0 ||
        bytes.empty())
        return System::fromUtf8(bytes);
    return System::fromAnsi(bytes);
}

// "C:\\x", "C:/x" or a network or rooted path "\\x", "/x".
bool isFullPath(const std::wstring& path) {
    if (path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) return true;
    return !path.empty() && (path[0] == L'\\' || path[0] == L'/');
}

// A library or texture named in a model: as written when it is a full path, else in the model's folder.
std::wstring modelFilePath(const std::wstring& folder, const std::string& name) {
    const std::wstring text = fileNameText(name);
    return isFullPath(text) ? text : folder + text;
}

// An index that names no element, with the index as written and the line of its face.
[[noreturn]] void throwIndex(const char* message, int64_t index, uint32_t line) {
    throw System::makeFormatException(kPlace, message, L"%lld (line %u)", static_cast<long long>(index), line);
}

// A 1-based index, or one counting back from the last of count elements, as 0-based; -1 for 0.
int32_t resolveIndex(int32_t index, size_t count) { return index > 0 ? index - 1 : index < 0 ? int32_t(count) + index : -1; }

}  // namespace

const std::vector<std::string_view>& ModelLoaderObj::splitTokens(std::string_view arguments,
                                                                 std::vector<std::string_view>& tokens) {
    tokens.clear();
    for (;;) {
        while (!arguments.empty() && arguments.front() == ' ') arguments.remove_prefix(1);
        size_t end = 0;
        while (end < arguments.size() && uint8_t(arguments[end]) > 0x20) ++end;
        if (!end) return tokens;
        tokens.push_back(arguments.substr(0, end));
        arguments.remove_prefix(end);
    }
}

std::shared_ptr<ModelBuffer> ModelLoaderObj::loadFromFile(const std::wstring& path, bool adjustCoordinates,
                                                          const ModelBuffer::TextureCheck& textureCheck) {
    const std::wstring file = System::FileName::expanded(path);
    folder_ = System::FileName::getDirectoryName(file);
    if (!folder_.empty() && folder_.back() != L'\\') folder_ += L'\\';
    adjustCoordinates_ = adjustCoordinates;
    const bool read = readLines(file, [this](std::string_view keyword, std::string_view arguments) {
        try {
            parseLine(keyword, arguments);
        } catch (const System::Exception&) {
            throw;
        } catch (const std::exception& e) {  // a number that cannot be read
            throw System::makeFormatException(kPlace, "invalid number", L"%hs (line %u)", e.what(), line_);
        }
    }, &line_);
    if (!read) throw System::makeException(kPlace, "obj file read failed");
    if (shortFaces_)
        System::Log::warnW(kPlace, L"faces of fewer than 3 vertices skipped : %s (%u faces, the first at line %u)",
                           file.c_str(), shortFaces_, firstShortFace_);
    auto model = buildModel(textureCheck);
    if (model->meshes.empty()) throw System::makeException(kPlace, "no model object");
    // Groups whose faces all have fewer than three vertices: a model that would draw nothing.
    if (std::all_of(model->meshes.begin(), model->meshes.end(), [](const auto& mesh) { return mesh.vertices.empty(); }))
        throw System::makeFormatException(kPlace, "no drawable face", L"%u faces of fewer than 3 vertices", shortFaces_);
    return model;
}

void ModelLoaderObj::parseLine(std::string_view keyword, std::string_view arguments) {
    // Past a limit the load stops before the model grows further.
    auto limit = [this](size_t count, const char* message, uint32_t largest) {
        if (count >= largest) throw System::makeFormatException(kPlace, message, L"line %u (largest %u)", line_, largest);
    };
    if (keyword == "v" || keyword == "vn") {
        const auto& t = splitTokens(arguments, tokens_);
        if (t.size() < 3) return;
        auto& list = keyword == "v" ? positions_ : normals_;
        limit(list.size(), keyword == "v" ? "too many vertices" : "too many normals", kMaxElements);
        list.push_back({toFloat(t[0]), -toFloat(t[1]), toFloat(t[2])});
    } else if (keyword == "vt") {
        const auto& t = splitTokens(arguments, tokens_);
        if (t.empty()) return;
        limit(textureCoordinates_.size(), "too many texture coordinates", kMaxElements);
        // v may be left out; it is 0 then.
        textureCoordinates_.push_back({toFloat(t[0]), t.size() >= 2 ? toFloat(t[1]) : 0.0f});
    } else if (keyword == "f") {
        if (!currentGroup_) currentGroup_ = &groups_.emplace_back();
        const auto& t = splitTokens(arguments, tokens_);
        face_.clear();
        for (auto token : t) face_.push_back(parseFaceVertex(token));
        if (face_.size() < 3) {
            if (!shortFaces_++) firstShortFace_ = line_;
            return;
        }
        limit(size_t(triangles_) + face_.size() - 3, "too many triangles", kMaxTriangles);
        triangles_ += uint32_t(face_.size() - 2);
        for (size_t k = 1; k + 1 < face_.size(); ++k) {
            currentGroup_->vertices.insert(currentGroup_->vertices.end(), {face_[0], face_[k], face_[k + 1]});
            currentGroup_->lines.push_back(line_);
        }
    } else if (keyword == "g") {
        if (splitTokens(arguments, tokens_).empty()) return;
        if (!currentGroup_ || !currentGroup_->vertices.empty()) currentGroup_ = &groups_.emplace_back();
    } else if (keyword == "usemtl") {
        const auto& t = splitTokens(arguments, tokens_);
        if (t.empty()) return;
        if (!currentGroup_ || !currentGroup_->vertices.empty()) currentGroup_ = &groups_.emplace_back();
        currentGroup_->material = std::string(t[0]);
    } else if (keyword == "mtllib") {
        parseMaterial(arguments);
    }
}

std::vector<std::wstring> ModelLoaderObj::listReadFiles(const std::wstring& path) {
    const std::wstring file = System::FileName::expanded(path);
    std::wstring folder = System::FileName::getDirectoryName(file);
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    std::vector<std::wstring> files;
    // A name as the loader takes it.
    auto add = [&](std::string_view name) {
        if (!name.empty()) files.push_back(System::FileName::expanded(modelFilePath(folder, std::string(name))));
    };
    std::vector<std::string_view> tokens;
    auto readLibrary = [&](const std::wstring library) {
        try {
            readLines(library, [&](std::string_view keyword, std::string_view arguments) {
                if (keyword != "map_Kd") return;
                while (!arguments.empty() && arguments.front() == '-') arguments = parseMaterialMapOption(arguments);
                add(arguments);
            });
        } catch (const std::exception&) {
            // The loader refuses the library there and reads no texture after it.
        }
    };
    try {
        readLines(file, [&](std::string_view keyword, std::string_view arguments) {
            if (keyword != "mtllib") return;
            // The whole text, or each of the names it lists.
            std::vector<std::string_view> names{arguments};
            for (auto name : splitTokens(arguments, tokens)) names.push_back(name);
            for (auto name : names) {
                const size_t first = files.size();
                add(name);
                for (size_t i = first, end = files.size(); i < end; ++i) readLibrary(files[i]);
            }
        });
    } catch (const std::exception&) {
        // Text the loader refuses: it reads no further file either.
    }
    return files;
}

ModelLoaderObj::FaceVertex ModelLoaderObj::parseFaceVertex(std::string_view token) const {
    std::string_view parts[3];
    for (auto& part : parts) {
        size_t end = 0;
        while (end < token.size() && token[end] != '/' && uint8_t(token[end]) >= 0x20) ++end;
        part = token.substr(0, end);
        token.remove_prefix(end);
        if (!token.empty() && token.front() == '/') token.remove_prefix(1);
    }
    // Relative indices and 0 are checked here; a positive index may name an element defined
    // further on and is checked once the file is read.
    auto resolve = [this](std::string_view text, size_t count, const char* message) {
        const int32_t written = toInt(text);
        const int32_t index = resolveIndex(written, count);
        if (index < 0) throwIndex(message, written, line_);
        return index;
    };
    FaceVertex v;
    v.vertex = resolve(parts[0], positions_.size(), "invalid vertex index");
    if (!parts[1].empty()) v.texture = resolve(parts[1], textureCoordinates_.size(), "invalid texture index");
    if (!parts[2].empty()) v.normal = resolve(parts[2], normals_.size(), "invalid normal index");
    return v;
}

void ModelLoaderObj::parseMaterial(std::string_view arguments) {
    auto read = [this](std::string_view name) {
        const std::wstring path = System::FileName::expanded(modelFilePath(folder_, std::string(name)));
        return readLines(path, [this](std::string_view k, std::string_view a) { parseMaterialLine(k, a); });
    };
    if (read(arguments)) return;
    // The whole text names no file: one line may list several libraries, separated by spaces.
    std::vector<std::string_view> names;
    splitTokens(arguments, names);
    if (names.size() < 2) throw System::makeException("Media::ModelLoaderObj::parseMaterial", "mtllib file read failed");
    for (auto name : names)
        if (!read(name)) throw System::makeException("Media::ModelLoaderObj::parseMaterial", "mtllib file read failed");
}

void ModelLoaderObj::parseMaterialLine(std::string_view keyword, std::string_view arguments) {
    if (keyword == "newmtl") {
        const auto& t = splitTokens(arguments, tokens_);
        if (t.empty()) throw System::makeException("Media::ModelLoaderObj::parseMaterialNew", "invalid newmtl params");
        currentMaterial_ = &materials_[std::string(t[0])];
    } else if (keyword == "Kd") {
        const auto& t = splitTokens(arguments, tokens_);
        if (t.size() < 3) throw System::makeException("Media::ModelLoaderObj::parseMaterialK", "invalid Kd params");
        auto& m = getCurrentMaterial();
        m.red = toFloat(t[0]), m.green = toFloat(t[1]), m.blue = toFloat(t[2]);
    } else if (keyword == "d") {
        getCurrentMaterial().alpha = toFloat(arguments);
    } else if (keyword == "Tr") {
        getCurrentMaterial().alpha = 1 - toFloat(arguments);
    } else if (keyword == "map_Kd") {
        auto& m = getCurrentMaterial();
        while (!arguments.empty() && arguments.front() == '-') arguments = parseMaterialMapOption(arguments);
        m.map = std::string(arguments);
    }
}

std::string_view ModelLoaderObj::parseMaterialMapOption(std::string_view text) {
    text.remove_prefix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    size_t end = 0;
    while (end < text.size() && uint8_t(text[end]) > 0x20) ++end;
    const std::string_view name = text.substr(0, end);
    text.remove_prefix(end);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (name != "o" && name != "s" && name != "t")
        throw System::makeException("Media::ModelLoaderObj::parseMaterialMapOption", "invalid map option");
    for (int i = 0; i < 3; ++i) {
        std::string_view rest = text;
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        size_t n = 0;
        while (n < rest.size() && uint8_t(rest[n]) > 0x20) ++n;
        try {
            if (!n) break;
            toFloat(rest.substr(0, n));
        } catch (const std::exception&) {
            break;
        }
        text = rest.substr(n);
        if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    return text;
}

ModelLoaderObj::Material& ModelLoaderObj::getCurrentMaterial() {
    if (!currentMaterial_) throw System::makeException("Media::ModelLoaderObj::getCurrentMaterial", "invalid material");
    return *currentMaterial_;
}

void ModelLoaderObj::checkTriangle(const FaceGroup& group, size_t first) const {
    const uint32_t line = group.lines[first / 3];
    for (size_t k = first; k < first + 3; ++k) {
        const FaceVertex& f = group.vertices[k];
        if (size_t(f.vertex) >= positions_.size()) throwIndex("invalid vertex index", int64_t(f.vertex) + 1, line);
        if (f.texture >= 0 && size_t(f.texture) >= textureCoordinates_.size())
            throwIndex("invalid texture index", int64_t(f.texture) + 1, line);
        if (f.normal >= 0 && size_t(f.normal) >= normals_.size())
            throwIndex("invalid normal index", int64_t(f.normal) + 1, line);
    }
}

std::shared_ptr<ModelBuffer> ModelLoaderObj::buildModel(const ModelBuffer::TextureCheck& textureCheck) const {
    auto model = std::make_shared<ModelBuffer>();
    model->meshes.reserve(groups_.size());
    auto* resources = System::Singleton<Resource::ResourceService>::instance();
    for (const auto& group : groups_) {
        auto& mesh = model->meshes.emplace_back();
        if (resources) mesh.samplerState = resources->samplerStateList.get(2);
        // A material that no library defines leaves the mesh in the default grey, as viewers draw it.
        const auto found = group.material.empty() ? materials_.end() : materials_.find(group.material);
        if (!group.material.empty() && found == materials_.end())
            System::Log::warn(kPlace, "material not defined : %s", group.material.c_str());
        if (found != materials_.end()) {
            const Material& m = found->second;
            mesh.color = {m.red, m.green, m.blue, m.alpha};
            if (!m.map.empty()) {
                // A library may name its texture by a full path as well as beside the model.
                const std::wstring texture = modelFilePath(folder_, m.map);
                const bool exists = GetFileAttributesW(texture.c_str()) != INVALID_FILE_ATTRIBUTES;
                if (exists && (!textureCheck || textureCheck(texture))) mesh.texturePath = texture;
                if (mesh.texturePath.empty()) {
                    System::Log::warnW(kPlace, L"map file not available : %s", texture.c_str());
                    const std::wstring note = L"map file not available : " + texture;
                    if (std::find(model->leftOut.begin(), model->leftOut.end(), note) == model->leftOut.end())
                        model->leftOut.push_back(note);
                }
            }
        }
        const auto& faces = group.vertices;
        mesh.vertices.reserve(faces.size());
        for (size_t i = 0; i < faces.size(); ++i) {
            const size_t at = adjustCoordinates_ ? faces.size() - 1 - i : i;
            // A triangle is checked whole before any of its corners is read (a face normal reads all three).
            if (i % 3 == 0) checkTriangle(group, at - at % 3);
            const FaceVertex& f = faces[at];
            const auto& p = positions_[size_t(f.vertex)];
            const std::array<float, 2> uv = f.texture >= 0 ? textureCoordinates_[size_t(f.texture)] : std::array<float, 2>{};
            std::array<float, 3> n{};
            if (f.normal >= 0) {
                n = normals_[size_t(f.normal)];
            } else {
                // No normal given: the face's own, from its three corners as read.
                const size_t first = at - at % 3;
                const auto& a = positions_[size_t(faces[first].vertex)];
                const auto& b = positions_[size_t(faces[first + 1].vertex)];
                const auto& c = positions_[size_t(faces[first + 2].vertex)];
                const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
                const float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
                n = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (length > 0) n = {n[0] / length, n[1] / length, n[2] / length};
            }
            if (adjustCoordinates_)
                mesh.vertices.push_back({p[0], p[1], -p[2], uv[0], 1 - uv[1], n[0], n[1], -n[2]});
            else
                mesh.vertices.push_back({p[0], p[1], p[2], uv[0], uv[1], n[0], n[1], n[2]});
        }
    }
    return model;
}

std::shared_ptr<ModelBuffer> ModelBuffer::loadFromFile(const std::wstring& path, bool adjustCoordinates,
                                                       const TextureCheck& textureCheck) {
    if (!isModelFile(path)) return nullptr;
    try {
        return ModelLoaderObj().loadFromFile(path, adjustCoordinates, textureCheck);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool ModelBuffer::isModelFile(const std::wstring& path) { return System::FileName::getExtension(path) == L"obj"; }

uint64_t ModelBuffer::getDataSize() const {
    uint64_t size = 0;
    for (const auto& mesh : meshes) size += mesh.vertices.size() * sizeof(Vertex);
    return size;
}

}  // namespace Media
