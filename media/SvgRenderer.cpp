/*
 * Turns an SVG document into a tree of elements with their styling resolved. Both constructors
 * only open a stream and hand it to read, which builds the tree in one pass over the XML nodes and
 * throws when that fails. The steps after the pass depend on their order: style sheets are
 * gathered from the finished tree, sorted and laid over the attributes, then the ids are indexed,
 * and last the size, view box and fill colours are taken from the result. The index holds pointers
 * into the tree, so elements must not be added or removed afterwards.
 */
#include "media/SvgRenderer.h"

#include <shlwapi.h>
#include <windows.h>
#include <wrl/client.h>
#include <xmllite.h>

#include <algorithm>
#include <cwchar>
#include <unordered_set>

#include "core/Exception.h"
#include "core/File.h"
#include "core/FileName.h"
#include "media/SvgImage.h"

using Microsoft::WRL::ComPtr;

namespace Media {
namespace {

using SvgPaint::lower;
using SvgPaint::number;
using SvgPaint::NumberReader;
using SvgPaint::trim;

constexpr const char* kPlace = "Media::SvgRenderer::SvgRenderer";
// Attributes of this namespace are kept under their local name, so xlink:href and a plain href
// both end up as "href".
constexpr const wchar_t kXlink[] = L"http://www.w3.org/1999/xlink";
constexpr const wchar_t kSvg[] = L"http://www.w3.org/2000/svg";

// CreateXmlReader from xmllite.dll, looked up once.
HRESULT createXmlReader(IXmlReader** reader) {
    using Create = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
    // A failed lookup is remembered as well: every later call then returns the error below without
    // trying again. The module is not released, so the pointer stays valid.
    static const Create create = [] {
        HMODULE module = LoadLibraryW(L"xmllite.dll");
        return module ? reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(module, "CreateXmlReader")))
                      : Create(nullptr);
    }();
    if (!create) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    return create(__uuidof(IXmlReader), reinterpret_cast<void**>(reader), nullptr);
}

// The style properties that attributes may also give (presentation attributes).
bool isProperty(const std::wstring& name) {
    // The comparison is case-sensitive. The list limits attributes only: a declaration in a sheet
    // or style attribute is stored whatever its name.
    static const std::unordered_set<std::wstring> names = {
        L"fill", L"fill-opacity", L"fill-rule", L"stroke", L"stroke-width", L"stroke-opacity", L"stroke-linecap",
        L"stroke-linejoin", L"stroke-miterlimit", L"stroke-dasharray", L"stroke-dashoffset", L"opacity", L"color",
        L"display", L"visibility", L"clip-path", L"clip-rule", L"stop-color", L"stop-opacity"};
    return names.count(name) != 0;
}

// Calls set(name, value) for each "name: value" of a declaration list.
template <class Set>
void forEachDeclaration(const std::wstring& text, Set&& set) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(L';', at);
        // The last declaration needs no semicolon; it runs to the end of the text.
        if (end == std::wstring::npos) end = text.size();
        const std::wstring item = text.substr(at, end - at);
        // Only the first colon splits, so a value may contain more of them. A piece without a
        // colon is dropped.
        if (const size_t colon = item.find(L':'); colon != std::wstring::npos) {
            std::wstring value = trim(item.substr(colon + 1));
            // The marker is cut off so that the stored value can be parsed: "red !important"
            // becomes "red".
            if (const size_t bang = value.find(L"!important"); bang != std::wstring::npos) value = trim(value.substr(0, bang));
            set(lower(trim(item.substr(0, colon))), value);
        }
        at = end + 1;
    }
}

// One simple selector of a style sheet: an element name, a class and an id, each optional.
struct StyleRule {
    std::wstring tag, id;
    std::vector<std::wstring> classes;
    // An id counts 100, a class 10 and an element name 1, so "g.a.b" has 21 and "#x" has 100.
    int specificity = 0;
    std::wstring declarations;
    bool matches(const SvgRenderer::Element& e) const {
        // An empty part of the selector sets no condition, so a rule without a tag can match
        // elements of any name, as "*" does.
        if (!tag.empty() && tag != L"*" && tag != e.name) return false;
        if (!id.empty() && id != e.id) return false;
        // All classes of the selector must be present, but the element may have more.
        for (const auto& cls : classes)
            if (std::find(e.classes.begin(), e.classes.end(), cls) == e.classes.end()) return false;
        return true;
    }
};

// The rules of a sheet whose selectors are simple; selectors with combinators, attributes or
// pseudo-classes are left out.
void parseSheet(std::wstring text, std::vector<StyleRule>& rules) {
    // The search goes on from where the comment was cut out. A comment without an end takes the
    // rest of the sheet with it.
    for (size_t c = text.find(L"/*"); c != std::wstring::npos; c = text.find(L"/*", c)) {
        const size_t end = text.find(L"*/", c + 2);
        text.erase(c, end == std::wstring::npos ? std::wstring::npos : end + 2 - c);
    }
    size_t at = 0;
    while (at < text.size()) {
        // Parsing ends at the first block that lacks either brace; the rules before it are kept.
        const size_t open = text.find(L'{', at), close = text.find(L'}', open == std::wstring::npos ? at : open);
        if (open == std::wstring::npos || close == std::wstring::npos) break;
        const std::wstring selectors = text.substr(at, open - at), body = text.substr(open + 1, close - open - 1);
        at = close + 1;
        size_t s = 0;
        while (s <= selectors.size()) {
            size_t comma = selectors.find(L',', s);
            if (comma == std::wstring::npos) comma = selectors.size();
            const std::wstring selector = trim(selectors.substr(s, comma - s));
            s = comma + 1;
            // Only this selector is passed over, not its list: "g > path, .a" still gives a rule
            // for ".a".
            if (selector.empty() || selector.find_first_of(L" \t\r\n>+~[:") != std::wstring::npos) continue;
            StyleRule rule;
            rule.declarations = body;
            size_t p = 0;
            // Cuts the selector at its dots and hashes. "path.a#b" gives the tag "path", the class
            // "a" and the id "b", with specificity 1 + 10 + 100 = 111. Since start skips the mark
            // itself, end lies past p in every round and the loop comes to its end.
            while (p < selector.size()) {
                const wchar_t kind = selector[p];
                const size_t start = kind == L'.' || kind == L'#' ? p + 1 : p;
                const size_t end = std::min(selector.find_first_of(L".#", start), selector.size());
                const std::wstring part = selector.substr(start, end - start);
                if (kind == L'.') rule.classes.push_back(part), rule.specificity += 10;
                else if (kind == L'#') rule.id = part, rule.specificity += 100;
                else rule.tag = part, rule.specificity += part == L"*" ? 0 : 1;
                p = end;
            }
            rules.push_back(std::move(rule));
        }
    }
}

// Walks parents before children and siblings in order, so the rules arrive in document order,
// which the stable sort in read relies on.
void collectSheets(const SvgRenderer::Element& e, std::vector<StyleRule>& rules) {
    if (e.name == L"style") parseSheet(e.styleText, rules);
    for (const auto& child : e.children) collectSheets(child, rules);
}

// Presentation attributes (already in the properties), then the sheet's rules by specificity,
// then the style attribute; fill and stroke parsed at the end.
void applyCascade(SvgRenderer::Element& e, const std::vector<StyleRule>& rules) {
    // A later write replaces an earlier one, so rules must come sorted by rising specificity. With
    // "path" setting fill to red (1) and ".a" setting it to blue (10), a path of class a ends up
    // blue.
    auto set = [&](const std::wstring& name, const std::wstring& value) { e.properties[name] = value; };
    for (const auto& rule : rules)
        if (rule.matches(e)) forEachDeclaration(rule.declarations, set);
    // On a style element this text is a whole sheet, not a declaration list.
    if (e.name != L"style") forEachDeclaration(e.styleText, set);
    // Only the element's own value is parsed; without one the paint keeps its initial state, and
    // nothing is inherited from the parent here.
    if (const auto* fill = e.property(L"fill")) e.fill = SvgPaint::parsePaint(*fill);
    if (const auto* stroke = e.property(L"stroke")) e.stroke = SvgPaint::parsePaint(*stroke);
    for (auto& child : e.children) applyCascade(child, rules);
}

// The pointers lead into the children vectors, so this may run only once the tree is complete.
// emplace keeps the entry already there when an id is repeated.
void indexIds(const SvgRenderer::Element& e, std::unordered_map<std::wstring, const SvgRenderer::Element*>& ids) {
    if (!e.id.empty()) ids.emplace(e.id, &e);
    for (const auto& child : e.children) indexIds(child, ids);
}

// An absent attribute and an empty one both give an empty text, so callers cannot tell them apart.
std::wstring attribute(const SvgRenderer::Element& e, const wchar_t* name) {
    for (const auto& [key, value] : e.geometry)
        if (key == name) return value;
    return {};
}

// running starts as transparent black. A black fill equals it and changes nothing; the first other
// colour replaces it. Once running has an alpha above zero, a fill with another red, green or blue
// ends the walk with false. Alpha is not compared between fills.
bool checkMonochrome(const SvgRenderer::Element& e, D2D1_COLOR_F& running) {
    if (e.fill.type == SvgRenderer::Paint::kColor) {
        const auto& c = e.fill.color;
        if (!(c.r == running.r && c.g == running.g && c.b == running.b)) {
            if (running.a > 0) return false;
            running = c;
        }
    }
    for (const auto& child : e.children)
        if (!checkMonochrome(child, running)) return false;
    return true;
}

// color is a copy, so taking over the element's alpha does not reach the caller. The children
// receive that alpha too, but replace it with their own before use. Paints of other types stay as
// they are.
void recolor(SvgRenderer::Element& e, D2D1_COLOR_F color) {
    if (e.fill.type == SvgRenderer::Paint::kColor) {
        color.a = e.fill.color.a;
        e.fill.color = color;
    }
    for (auto& child : e.children) recolor(child, color);
}

}  // namespace

SvgRenderer::SvgRenderer(const std::wstring& path) {
    ComPtr<IStream> stream;
    System::checkHResult(SHCreateStreamOnFileEx(path.c_str(), STGM_READ, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, &stream),
                         "SHCreateStreamOnFileEx", kPlace);
    // Taking the full path first gives a folder even for a bare file name, and one that does not
    // depend on the current directory later.
    folder = System::FileName::getDirectoryName(System::File::getFullPath(path));
    read(stream.Get());
}

std::vector<std::wstring> SvgRenderer::listReadFiles(const std::wstring& path) {
    std::vector<std::wstring> files;
    try {
        // Reads and parses the whole document just to walk it. The path is expanded here because
        // the constructor takes it as it stands.
        const SvgRenderer drawing(System::FileName::expanded(path));
        // The lambda gets itself as an argument, since it has no name of its own to recurse by. A
        // file used by several images is listed as often as it is used.
        auto walk = [&](auto& self, const Element& e) -> void {
            if (e.name == L"image")
                if (std::wstring file = SvgImage::hrefFile(attribute(e, L"href"), drawing.folder); !file.empty())
                    files.push_back(std::move(file));
            for (const Element& child : e.children) self(self, child);
        };
        walk(walk, drawing.root);
    } catch (const std::exception&) {
        // Not read as a drawing: a draw reads no picture of it either.
    }
    return files;
}

SvgRenderer::SvgRenderer(const void* data, uint32_t size) {
    ComPtr<IStream> stream;
    // The stream copies the data, so the caller may release it afterwards. Attach takes over the
    // reference that the call returns without adding another. No folder is set for a document from
    // memory.
    stream.Attach(SHCreateMemStream(static_cast<const BYTE*>(data), size));
    if (!stream) throw System::makeException(kPlace, "SHCreateMemStream failed");
    read(stream.Get());
}

void SvgRenderer::read(IStream* stream) {
    ComPtr<IXmlReader> reader;
    System::checkHResult(createXmlReader(&reader), "CreateXmlReader", kPlace);
    // A document with a DOCTYPE makes reader->Read fail, so it is rejected rather than read
    // without its entities.
    System::checkHResult(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit),
                         "reader->SetProperty", kPlace);
    // The functions that walk the tree call themselves for the children, so this limit also bounds
    // their use of the stack.
    System::checkHResult(reader->SetProperty(XmlReaderProperty_MaxElementDepth, kMaxDepth), "reader->SetProperty", kPlace);
    System::checkHResult(reader->SetInput(stream), "reader->SetInput", kPlace);

    // Elements of other vocabularies (editor metadata) and their content are left out.
    static const std::unordered_set<std::wstring> skipped = {L"script", L"title", L"desc", L"metadata",
                                                             L"foreignObject"};
    std::vector<Element*> open;  // the elements whose end has not been read
    // elements counts the left-out ones too. skipping is the depth inside a left-out element: for
    // metadata holding a group it goes 1, 2, 1, 0, and reading resumes at 0.
    int elements = 0, skipping = 0;
    bool haveRoot = false;
    XmlNodeType type;
    HRESULT hr;
    // The end of the document gives S_FALSE and an error a failure code; both leave the loop and
    // are told apart after it.
    while ((hr = reader->Read(&type)) == S_OK) {
        if (type == XmlNodeType_EndElement) {
            if (skipping) --skipping;
            else if (!open.empty()) open.pop_back();
            continue;
        }
        // A sheet may arrive as several text and CDATA nodes, so they are appended. Text inside
        // other elements is dropped.
        if ((type == XmlNodeType_Text || type == XmlNodeType_CDATA) && !skipping && !open.empty() &&
            open.back()->name == L"style") {
            const WCHAR* text = nullptr;
            reader->GetValue(&text, nullptr);
            if (text) open.back()->styleText += text;
            continue;
        }
        if (type != XmlNodeType_Element) continue;
        if (++elements > kMaxElements) throw System::makeException(kPlace, "too many svg elements");
        const WCHAR* localName = nullptr;
        reader->GetLocalName(&localName, nullptr);
        // XmlLite reports no end for a self-closed element, so such an element must neither raise
        // skipping nor be pushed on open.
        const bool empty = reader->IsEmptyElement() != FALSE;
        const WCHAR* space = nullptr;
        reader->GetNamespaceUri(&space, nullptr);
        // Elements without a namespace count as SVG, so a document that leaves out the xmlns
        // declaration is read as well.
        const bool foreign = space && *space && std::wcscmp(space, kSvg) != 0;
        if (skipping || (haveRoot && (foreign || skipped.count(localName)))) {
            if (!empty) ++skipping;
            continue;
        }
        Element* element;
        if (!haveRoot) {
            if (std::wcscmp(localName, L"svg") != 0) throw System::makeException(kPlace, "not an svg document");
            haveRoot = true;
            element = &root;
        } else {
            if (open.empty()) continue;
            // Adding a child may move its earlier siblings in memory. Those are closed by now, so
            // no pointer in open refers to them; the open elements themselves stay where they are.
            element = &open.back()->children.emplace_back();
        }
        // Copied before the attributes are visited, because the reader's strings hold only until
        // it moves on.
        element->name = localName;
        for (HRESULT a = reader->MoveToFirstAttribute(); a == S_OK; a = reader->MoveToNextAttribute()) {
            const WCHAR *name = nullptr, *value = nullptr, *space = nullptr;
            reader->GetLocalName(&name, nullptr);
            reader->GetValue(&value, nullptr);
            reader->GetNamespaceUri(&space, nullptr);
            // Attributes of editors' own namespaces may repeat names the drawing reads (cx, r).
            if (space && *space && std::wcscmp(space, kXlink) != 0) continue;
            const std::wstring key = name, text = value;
            if (key == L"style") element->styleText = text;
            else if (key == L"transform") element->transform = SvgPaint::parseTransform(text);
            else if (key == L"id") element->id = text;
            else if (key == L"class") {
                size_t p = 0;
                while (p < text.size()) {
                    const size_t start = text.find_first_not_of(L" \t\r\n", p);
                    if (start == std::wstring::npos) break;
                    const size_t end = std::min(text.find_first_of(L" \t\r\n", start), text.size());
                    element->classes.push_back(text.substr(start, end - start));
                    p = end;
                }
            } else if (isProperty(key)) element->properties[key] = text;
            else element->geometry.emplace_back(key, text);
        }
        reader->MoveToElement();
        if (!empty) open.push_back(element);
    }
    if (FAILED(hr)) throw System::makeHResultException("reader->Read", kPlace, hr);
    if (!haveRoot) throw System::makeException(kPlace, "not an svg document");

    std::vector<StyleRule> rules;
    collectSheets(root, rules);
    // Stable, so that among rules of equal specificity the later one in the document is applied
    // later and wins.
    std::stable_sort(rules.begin(), rules.end(),
                     [](const StyleRule& a, const StyleRule& b) { return a.specificity < b.specificity; });
    applyCascade(root, rules);
    indexIds(root, ids);

    width = number(attribute(root, L"width"));
    height = number(attribute(root, L"height"));
    // A size in percent of a viewport we do not have is no size.
    if (attribute(root, L"width").find(L'%') != std::wstring::npos) width = 0;
    if (attribute(root, L"height").find(L'%') != std::wstring::npos) height = 0;
    // Asks only whether a text is given: a width of "100%" sets hasSize although width itself is
    // 0.
    hasSize = !attribute(root, L"width").empty() || !attribute(root, L"height").empty();
    NumberReader box(attribute(root, L"viewBox"));
    float v[4];
    // The reads run from left to right and stop at the first failure, so the sizes are compared
    // only after v has been filled. A view box with a zero or negative size counts as none.
    hasViewBox = box.next(v[0]) && box.next(v[1]) && box.next(v[2]) && box.next(v[3]) && v[2] > 0 && v[3] > 0;
    // Turns position and size into edges: "10 20 100 50" becomes left 10, top 20, right 110,
    // bottom 70.
    if (hasViewBox) viewBox = {v[0], v[1], v[0] + v[2], v[1] + v[3]};

    D2D1_COLOR_F running{0, 0, 0, 0};
    monochrome = checkMonochrome(root, running);
    // Done after the check, so this white does not count in monochrome. It gives setColor a plain
    // fill to change even when no element has one.
    if (running.a == 0) root.fill = {Paint::kColor, {1, 1, 1, 1}};
}

// Changes the tree itself, so the colours that were read are gone afterwards.
void SvgRenderer::setColor(const D2D1_COLOR_F& color) { recolor(root, color); }

// Replaces the size that was read; hasSize and viewBox keep telling what the document gave.
void SvgRenderer::setSize(float w, float h) { width = w, height = h; }

}  // namespace Media
