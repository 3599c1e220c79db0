#pragma once
// The render context handed to every effect operation, copied per object task.
// First form: the fields through which parameter items read their values at a time.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "project/Object.h"

namespace Edit {
class Scene;
}

namespace Render {

// Where a time falls among an object's sections.
struct SectionTime {
    int32_t index = 0;    // the section that holds the frame, 0 = the first
    int32_t count = 1;    // number of sections: boundaries + 1
    double offset = 0.0;  // frames since the start of that section
    int32_t length = 1;   // frames of that section, at least 1
    double ratio = 0.0;   // position in the whole object: (time - start) / max(end - start, 1)
};

class RenderObject {
public:
    Edit::Scene* scene = nullptr;
    int32_t layer = 0;
    int32_t frame = 0;
    double time = 0.0;
    double subFrame = 0.0;
    int32_t pieceIndex = 0;  // "index" and "num" of scripts
    int32_t pieceCount = 1;
    int32_t frameOffset = 0;
    uint8_t filterObjectMode = 0;
    std::shared_ptr<Edit::Object> object;  // the current object
    SectionTime section;
    uint8_t expandedColor = 0;  // an extended-colour filter follows an effect of the object

    // Fills the section record of an object for a frame and a (fractional) time; returns the length.
    static int32_t setSectionTime(SectionTime& record, const Edit::Object& object, int32_t frame, double time) {
        const auto& b = object.sections;
        const int32_t n = int32_t(b.size());
        const int32_t s = object.start, e = object.end;
        record.index = int32_t(std::upper_bound(b.begin(), b.end(), frame - s) - b.begin());
        record.count = n + 1;
        double sectionStart = record.index <= 0 ? s : record.index <= n ? s + b[record.index - 1] : e + 1;
        record.offset = time - sectionStart;
        int32_t length = n == 0                 ? e - s
                         : record.index <= 0    ? b[0]
                         : record.index < n     ? b[record.index] - b[record.index - 1]
                                                : e - b[n - 1] - s;
        record.length = std::max(length, 1);
        record.ratio = (time - s) / std::max(e - s, 1);
        return record.length;
    }

    // Makes an object current at the context's frame and time.
    void setObject(std::shared_ptr<Edit::Object> target) {
        object = std::move(target);
        if (object) setSectionTime(section, *object, frame, time);
    }
};

}  // namespace Render
