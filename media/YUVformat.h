#pragma once
// The colour-conversion tables of the YUV formats, by name.
// First form: the list of conversion names; the tables come with the YUV colour tables.
#include <string>
#include <vector>

namespace Media {

struct YUVformat {
    // Names of the YUV -> RGB conversions in table order (entry n is written for index n + 1).
    static std::vector<std::wstring>& conversionNames() {
        static std::vector<std::wstring> names;
        return names;
    }
};

}  // namespace Media
