// SVG files drawn as figures: recolouring of one-colour drawings, width and height against the
// viewBox, paths with arcs and transforms, clip paths, group opacity, dashes, caps and joins, and files that
// are missing, not SVG or hostile; and
// drawings compared with ImageMagick's rendering of the same files.
#include <fstream>

#include "GpuFixture.h"
#include "media/ImageBuffer.h"
#include "media/ImageService.h"
#include "media/SvgDocument.h"

using namespace Test;

namespace {

// Opening in binary mode keeps the bytes as given, with no newline translation. The stream is a
// temporary, so it is flushed and closed at the end of that statement and the file is complete on
// disk before its path is returned. A second call with the same name replaces the file, and
// deleting it is left to the caller.
std::wstring writeSvg(const wchar_t* name, const std::string& body) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"kelvra2-svg-" + name;
    std::ofstream(path.c_str(), std::ios::binary) << body;
    return path;
}

// Puts the attributes into the root tag as they stand, so a test chooses there whether the drawing
// has a size, a viewBox or neither. The namespace is fixed, which leaves a case to differ from the
// others by its attributes and content.
std::string svg(const std::string& attributes, const std::string& content) {
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + content + "</svg>\n";
}

// Passed to createBuffer as the colour for one-colour drawings. Where a case's shapes are red,
// white or blue, a green pixel is therefore proof that recolouring took place.
const D2D1_COLOR_F kGreen{0, 1, 0, 1};

// A drawing of 20 x 20 and pixels it must have.
struct ProbedDrawing {
    // Goes into the failure trace, so it should say which rule of drawing the case stands for.
    const char* what;
    // The elements inside the root; expectDrawings adds the root with its size.
    std::string content;
    // A probe is a pixel's {x, y} and its colour; an empty {} means fully transparent. Half-opaque
    // blue is written {0, 0, 0.5, 0.5} because the colour is already multiplied by alpha.
    std::vector<std::pair<std::array<int, 2>, Float4>> probes;  // premultiplied
};

// Draws each case into a square buffer and compares its probes. A buffer that cannot be made ends
// this function through ASSERT_TRUE, which skips the cases after it but returns to the calling
// test, not out of it. The prefix keeps the files of different callers apart in the shared
// temporary folder.
void expectDrawings(const wchar_t* prefix, const std::vector<ProbedDrawing>& cases, uint32_t size = 20) {
    int n = 0;
    // The same size goes into the file and to createBuffer, and there is no viewBox, so one user
    // unit is one pixel and the coordinates in a case can be read as pixel positions.
    const std::string sized = "width=\"" + std::to_string(size) + "\" height=\"" + std::to_string(size) + "\"";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = writeSvg((prefix + std::to_wstring(n++) + L".svg").c_str(), svg(sized, c.content));
        auto buffer = Media::SvgDocument::createBuffer(path, size, size, kGreen);
        ASSERT_TRUE(buffer);
        auto pixels = readBack(buffer->texture.Get());
        for (const auto& [at, expected] : c.probes) {
            SCOPED_TRACE(testing::Message() << "pixel " << at[0] << "," << at[1]);
            // Pixels lie row after row: in a 20-wide picture the probe {3, 10} is element 10 * 20
            // + 3 = 203. The tolerance of 0.03 is between 7 and 8 steps of an 8-bit channel.
            EXPECT_PIXEL_NEAR(pixels[size_t(at[1]) * size + at[0]], expected, 0.03f);
        }
        DeleteFileW(path.c_str());
    }
}

}  // namespace

// Two things are checked together: how the view box is fitted into a buffer of another shape, and
// when a drawing counts as one-coloured. Fills decide the latter. In the last case the white
// circle turns green while the line's white stroke stays white.
TEST(Svg, RecolouringSizeAndShapes) {
    // First case traced: a 10 x 10 box in a 20 x 10 buffer keeps scale 1 and is centred with 5
    // empty pixels on either side, so the rectangle at x 0..5 lands on 5..10. Pixel 7 is green,
    // and 2, 12 and 17 stay empty. In the second, a 4 x 2 box doubles to 8 x 4, so x 6 lies in the
    // half-opaque rectangle.
    struct Case {
        const char* what;
        // A whole file rather than just content, because the cases differ in the attributes of
        // their root.
        std::string file;
        // The size asked of createBuffer. It may differ from the size and proportions the file
        // states, and it is the one the buffer must take.
        uint32_t width, height;
        // The black, red, black case needs its middle probe: comparing just the first and last
        // fill would find black twice and take the drawing for one-coloured. For the arc, the
        // group's shift puts the ends at (5,10) and (15,10), so the half disc lies above y 10,
        // with (10,7) inside and (10,13) outside.
        std::vector<std::pair<std::array<int, 2>, Float4>> probes;  // premultiplied
    } cases[] = {
        {"no fill: white root fill, recoloured; width and height become the buffer's, the box centred",
         svg("width=\"10\" height=\"10\" viewBox=\"0 0 10 10\"", "<rect x=\"0\" y=\"0\" width=\"5\" height=\"10\"/>"), 20, 10,
         {{{7, 5}, {0, 1, 0, 1}}, {{2, 5}, {}}, {{12, 5}, {}}, {{17, 5}, {}}}},
        {"one red at two opacities: recoloured, opacity kept",
         svg("viewBox=\"0 0 4 2\"", "<rect width=\"2\" height=\"2\" fill=\"red\"/><rect x=\"2\" width=\"2\" height=\"2\" fill=\"#f00\" fill-opacity=\"0.5\"/>"),
         8, 4, {{{1, 1}, {0, 1, 0, 1}}, {{6, 2}, {0, 0.5f, 0, 0.5f}}}},
        {"red and blue: drawn in their own colours",
         svg("viewBox=\"0 0 4 2\"", "<rect width=\"2\" height=\"2\" style=\"fill: rgb(255,0,0)\"/><rect x=\"2\" width=\"2\" height=\"2\" fill=\"#0000ff\"/>"),
         8, 4, {{{1, 1}, {1, 0, 0, 1}}, {{6, 2}, {0, 0, 1, 1}}}},
        {"black, red, black: not one colour",
         svg("viewBox=\"0 0 6 2\"", "<rect width=\"2\" height=\"2\" fill=\"black\"/><rect x=\"2\" width=\"2\" height=\"2\" fill=\"red\"/><rect x=\"4\" width=\"2\" height=\"2\" fill=\"#000\"/>"),
         6, 2, {{{0, 1}, {0, 0, 0, 1}}, {{3, 1}, {1, 0, 0, 1}}, {{5, 1}, {0, 0, 0, 1}}}},
        {"a gradient fill is neither compared nor recoloured (nor drawn here)",
         svg("viewBox=\"0 0 4 2\"", "<defs><linearGradient id=\"g\"/></defs><rect width=\"2\" height=\"2\" fill=\"url(#g)\"/><rect x=\"2\" width=\"2\" height=\"2\" fill=\"red\"/>"),
         4, 2, {{{3, 1}, {0, 1, 0, 1}}}},
        {"a path with an arc in a moved group: the upper half disc",
         svg("viewBox=\"0 0 20 20\"", "<g transform=\"translate(5 5)\"><path d=\"M0,5 A5,5 0 0 1 10,5 z\" fill=\"blue\"/></g>"),
         20, 20, {{{10, 7}, {0, 1, 0, 1}}, {{10, 13}, {}}, {{5, 4}, {}}}},
        {"a circle and a stroked line without viewBox or size: user units are pixels",
         svg("", "<circle cx=\"5\" cy=\"5\" r=\"4\" fill=\"white\"/><line x1=\"10\" y1=\"0\" x2=\"10\" y2=\"10\" stroke=\"white\" stroke-width=\"4\"/>"),
         16, 10, {{{5, 5}, {0, 1, 0, 1}}, {{10, 5}, {1, 1, 1, 1}}, {{14, 5}, {}}, {{1, 9}, {}}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = writeSvg((L"case" + std::to_wstring(n++) + L".svg").c_str(), c.file);
        EXPECT_TRUE(Media::SvgDocument::canLoadFile(path));
        auto buffer = Media::SvgDocument::createBuffer(path, c.width, c.height, kGreen);
        ASSERT_TRUE(buffer);
        // The probes below use c.width as the length of a row, so a buffer of another width would
        // make them read the wrong pixels.
        EXPECT_EQ(buffer->width, c.width);
        auto pixels = readBack(buffer->texture.Get());
        for (const auto& [at, expected] : c.probes) {
            SCOPED_TRACE(testing::Message() << "pixel " << at[0] << "," << at[1]);
            EXPECT_PIXEL_NEAR(pixels[size_t(at[1]) * c.width + at[0]], expected, 0.02f);
        }
        DeleteFileW(path.c_str());
    }
}

// Which colour a shape takes when attributes, the style sheet and the style attribute disagree,
// and colours written as names of the full list, rgba() and percentages.
TEST(Svg, StyleCascadeAndColourNames) {
    // A class outranks an element name and an id outranks a class, whatever the order in the
    // sheet. The last two rules and the comment are there to be passed over: the shapes sit
    // directly in the root, so "g > rect" has no parent to match, and none has both classes c and
    // d. Yellow or aqua in the result would mean a selector was matched too loosely.
    const std::string sheet =
        "<style>rect { fill: red } .c { fill: lime } #i { fill: blue } /* comment { fill: red } */"
        " g > rect { fill: yellow } rect.c.d { fill: aqua }</style>";
    struct Case {
        const char* what;
        std::string shape;
        // The colour at pixel (1,2), which the shapes cover when they paint at all: the 4 x 4
        // rectangles fill the picture, and a circle of radius 9 about the origin reaches past the
        // far corner, about 5.7 away.
        Float4 expected;  // premultiplied
    } cases[] = {
        {"the element rule beats the attribute", "<rect width=\"4\" height=\"4\" fill=\"white\"/>", {1, 0, 0, 1}},
        {"a class beats the element", "<rect class=\"x c\" width=\"4\" height=\"4\"/>", {0, 1, 0, 1}},
        {"an id beats a class", "<rect id=\"i\" class=\"c\" width=\"4\" height=\"4\"/>", {0, 0, 1, 1}},
        {"the style attribute beats the sheet", "<rect id=\"i\" style=\"fill:rebeccapurple\" width=\"4\" height=\"4\"/>",
         {0x66 / 255.0f, 0x33 / 255.0f, 0x99 / 255.0f, 1}},
        {"a name from the long list", "<circle r=\"9\" style=\"fill: LightGoldenrodYellow\"/>", {0xFA / 255.0f, 0xFA / 255.0f, 0xD2 / 255.0f, 1}},
        {"rgba() with a percentage", "<circle r=\"9\" fill=\"rgba(100%, 0%, 0%, 0.5)\"/>", {0.5f, 0, 0, 0.5f}},
        {"an unknown name paints nothing", "<circle r=\"9\" fill=\"notacolour\"/>", {}},
        {"a paint server that is missing takes its fallback", "<circle r=\"9\" fill=\"url(#none) teal\"/>",
         {0, 0x80 / 255.0f, 0x80 / 255.0f, 1}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The tiny circle gives the drawing a second fill colour, without which a single colour
        // would be replaced by green and the cascade's result lost. It touches just pixel (3,0),
        // away from the probed one. Its colour comes from its attribute, as no rule in the sheet
        // matches it.
        const auto path = writeSvg((L"cascade" + std::to_wstring(n++) + L".svg").c_str(),
                                   svg("width=\"4\" height=\"4\"", sheet + "<circle cx=\"3.5\" cy=\"0.5\" r=\"0.5\" fill=\"#010203\"/>" + c.shape));
        auto buffer = Media::SvgDocument::createBuffer(path, 4, 4, kGreen);
        ASSERT_TRUE(buffer);
        EXPECT_PIXEL_NEAR(readBack(buffer->texture.Get())[2 * 4 + 1], c.expected, 0.02f);
        DeleteFileW(path.c_str());
    }
}

// Clip paths of any shape, opacity of a group or of a filled and stroked shape taken by the whole
// picture (parts do not show through each other), and dashed strokes with their offset.
TEST(Svg, ClipPathsGroupOpacityAndDashes) {
    // The disc spans 2 to 18 on both axes. Pixel (3,10) has its centre about 6.5 from the middle
    // and is kept; (10,0) is 9.5 away and (1,1) about 12, so both are cut.
    const std::string disc = "<defs><clipPath id=\"disc\"><circle cx=\"10\" cy=\"10\" r=\"8\"/></clipPath></defs>";
    // The rectangles overlap on purpose. With half opacity given to each one separately, the
    // middle would be blue over red, {0.25, 0, 0.5, 0.75}; given to the finished group it is {0,
    // 0, 0.5, 0.5}. Being two colours, they also keep the drawing from being recoloured.
    const std::string blueRed = "<rect width=\"20\" height=\"20\" fill=\"red\"/><rect x=\"5\" width=\"10\" height=\"20\" fill=\"blue\"/>";
    // The dash probes follow from adding up lengths. "2 3 2" becomes 2 3 2 2 3 2: on 0..2, off to
    // 5, on to 7, off to 9, on to 12, off to 14, so x 1, 6 and 11 are painted and 3 and 13 are
    // not. Around the square the pattern runs on through the corner: the top side is 16 long, two
    // whole periods of 8, so the right side begins with a dash at y 2..6 and a gap at 6..10.
    const std::vector<ProbedDrawing> cases = {
        {"a disc clips two rectangles: inside drawn, the corners and the top edge not",
         disc + "<g clip-path=\"url(#disc)\">" + blueRed + "</g>",
         {{{10, 10}, {0, 0, 1, 1}}, {{3, 10}, {1, 0, 0, 1}}, {{1, 1}, {}}, {{18, 18}, {}}, {{10, 0}, {}}}},
        {"a clipped group at half opacity", disc + "<g clip-path=\"url(#disc)\" opacity=\"0.5\">" + blueRed + "</g>",
         {{{10, 10}, {0, 0, 0.5f, 0.5f}}, {{1, 1}, {}}}},
        {"a clip path of two shapes, one moved: a triangle and a disc clip one shape (its one fill recoloured)",
         "<defs><clipPath id=\"two\"><polygon points=\"0,0 10,0 0,10\"/><circle cx=\"5\" cy=\"5\" r=\"3\" transform=\"translate(10 10)\"/></clipPath></defs>"
         "<rect width=\"20\" height=\"20\" fill=\"blue\" stroke=\"red\" clip-path=\"url(#two)\"/>",
         {{{2, 2}, {0, 1, 0, 1}}, {{15, 15}, {0, 1, 0, 1}}, {{8, 8}, {}}, {{18, 2}, {}}, {{2, 18}, {}}}},
        {"a disc in bounding-box units clips a group to its children's joint box (one moved): (2,2)-(18,18)",
         "<defs><clipPath id=\"box\" clipPathUnits=\"objectBoundingBox\"><circle cx=\"0.5\" cy=\"0.5\" r=\"0.5\"/></clipPath></defs>"
         "<g clip-path=\"url(#box)\"><rect x=\"2\" y=\"2\" width=\"8\" height=\"16\" fill=\"red\"/>"
         "<rect width=\"8\" height=\"16\" fill=\"blue\" transform=\"translate(10 2)\"/></g>",
         {{{5, 10}, {1, 0, 0, 1}}, {{14, 10}, {0, 0, 1, 1}}, {{10, 3}, {0, 0, 1, 1}}, {{3, 3}, {}}, {{16, 16}, {}}, {{10, 0}, {}}}},
        {"a clip path clipped by another clip path: their intersection (the one fill recoloured)",
         "<defs><clipPath id=\"left\"><rect width=\"14\" height=\"20\"/></clipPath>"
         "<clipPath id=\"right\" clip-path=\"url(#left)\"><rect x=\"6\" width=\"14\" height=\"20\"/></clipPath></defs>"
         "<rect width=\"20\" height=\"20\" fill=\"blue\" clip-path=\"url(#right)\"/>",
         {{{10, 10}, {0, 1, 0, 1}}, {{2, 10}, {}}, {{17, 10}, {}}}},
        {"a group at half opacity: the blue rectangle hides the red one inside the group",
         "<g opacity=\"0.5\">" + blueRed + "</g>", {{{10, 10}, {0, 0, 0.5f, 0.5f}}, {{2, 10}, {0.5f, 0, 0, 0.5f}}}},
        {"groups inside groups multiply their opacities",
         "<g opacity=\"0.5\"><g style=\"opacity:0.5\"><rect width=\"20\" height=\"20\" fill=\"blue\"/><circle cx=\"1\" cy=\"1\" r=\"1\" fill=\"red\"/></g></g>",
         {{{10, 10}, {0, 0, 0.25f, 0.25f}}}},
        {"a filled and stroked shape at half opacity: the stroke hides the fill beneath it (the one red fill is recoloured)",
         "<rect x=\"4\" y=\"4\" width=\"12\" height=\"12\" fill=\"red\" stroke=\"blue\" stroke-width=\"4\" opacity=\"0.5\"/>",
         {{{4, 10}, {0, 0, 0.5f, 0.5f}}, {{10, 10}, {0, 0.5f, 0, 0.5f}}, {{0, 10}, {}}}},
        {"dashes of 5 on and 5 off along a line",
         "<line x1=\"0\" y1=\"10\" x2=\"20\" y2=\"10\" stroke=\"blue\" stroke-width=\"4\" stroke-dasharray=\"5 5\"/>",
         {{{2, 10}, {0, 0, 1, 1}}, {{7, 10}, {}}, {{12, 10}, {0, 0, 1, 1}}, {{17, 10}, {}}}},
        {"the pattern started 5 in: gaps first",
         "<line x1=\"0\" y1=\"10\" x2=\"20\" y2=\"10\" stroke=\"blue\" stroke-width=\"4\" stroke-dasharray=\"5,5\" stroke-dashoffset=\"5\"/>",
         {{{2, 10}, {}}, {{7, 10}, {0, 0, 1, 1}}, {{12, 10}, {}}, {{17, 10}, {0, 0, 1, 1}}}},
        {"an odd list repeats itself: 2 3 2 on and off, then 3 2 3",
         "<line x1=\"0\" y1=\"10\" x2=\"20\" y2=\"10\" stroke=\"blue\" stroke-width=\"2\" stroke-dasharray=\"2 3 2\"/>",
         {{{1, 10}, {0, 0, 1, 1}}, {{3, 10}, {}}, {{6, 10}, {0, 0, 1, 1}}, {{11, 10}, {0, 0, 1, 1}}, {{13, 10}, {}}}},
        {"a dashed outline turns the corners of a square",
         "<rect x=\"2\" y=\"2\" width=\"16\" height=\"16\" fill=\"none\" stroke=\"blue\" stroke-width=\"2\" stroke-dasharray=\"4 4\"/>",
         {{{4, 2}, {0, 0, 1, 1}}, {{8, 2}, {}}, {{12, 2}, {0, 0, 1, 1}}, {{18, 4}, {0, 0, 1, 1}}, {{18, 8}, {}}, {{10, 10}, {}}}},
    };
    expectDrawings(L"group", cases);
}

// Caps and joins of strokes, and a stroke that crosses itself at half opacity laying its paint once.
// A corner 6 wide turns at (12,4) from the right downwards; it starts at (4,4) going left.
TEST(Svg, StrokeCapsJoinsAndOverlaps) {
    // Makes the same bent line for several cases, so that the extra stroke attributes are the one
    // difference between them. The 6-wide stroke covers y 1..7 along the top and x 9..15 going
    // down, and a full corner reaches (15,1).
    auto corner = [](const std::string& style) {
        return "<polyline points=\"4,4 12,4 12,16\" fill=\"none\" stroke=\"blue\" stroke-width=\"6\" " + style + "/>";
    };
    // A stroke does not take part in recolouring, so these drawings stay blue without a second
    // colour.
    const Float4 blue{0, 0, 1, 1}, none{};
    // Pixel (14,1) tells the joins apart: its centre (14.5,1.5) is about 3.54 from the corner
    // point, outside a round join of radius 3 and beyond the bevel's cut from (12,1) to (15,4),
    // but inside the miter's square. A right angle has a miter ratio of about 1.41, past a limit
    // of 1.2 and so bevelled. In the crossing stroke, paint laid twice would give alpha 0.75
    // instead of 0.5.
    const std::vector<ProbedDrawing> cases = {
        {"butt caps end at the end point; a miter join fills the corner's square",
         corner(""), {{{2, 4}, none}, {{5, 4}, blue}, {{14, 1}, blue}, {{14, 2}, blue}}},
        {"a round cap reaches half the width past the end, a round join as far from the corner",
         corner("stroke-linecap=\"round\" stroke-linejoin=\"round\""),
         {{{2, 4}, blue}, {{1, 1}, none}, {{13, 2}, blue}, {{14, 1}, none}}},
        {"a square cap covers the square past the end; a bevel cuts the corner",
         corner("stroke-linecap=\"square\" stroke-linejoin=\"bevel\""),
         {{{1, 1}, blue}, {{12, 2}, blue}, {{14, 1}, none}}},
        {"a miter past its limit is bevelled", corner("stroke-miterlimit=\"1.2\""), {{{12, 2}, blue}, {{14, 1}, none}}},
        {"a figure of no length: a dot with round caps, nothing with butt caps",
         "<path d=\"M6 10 z\" stroke=\"blue\" stroke-width=\"6\" stroke-linecap=\"round\"/>"
         "<path d=\"M14 10 z\" stroke=\"blue\" stroke-width=\"6\"/>",
         {{{6, 10}, blue}, {{14, 10}, none}}},
        {"a stroke at half opacity crossing itself and turning back over itself",
         "<polyline points=\"2,2 18,18 18,2 2,18\" fill=\"none\" stroke=\"blue\" stroke-width=\"4\" stroke-opacity=\"0.5\" "
         "stroke-linejoin=\"round\"/>",
         {{{9, 9}, {0, 0, 0.5f, 0.5f}}, {{18, 17}, {0, 0, 0.5f, 0.5f}}, {{9, 2}, none}}},
    };
    expectDrawings(L"stroke", cases);
}

// Edges that fall within a pixel cover it in part, whatever draws them; wide curves fill where they lie.
TEST(Svg, EdgesCoverPixelsInPartAndCurvesFillWhereTheyLie) {
    // halfBlue is what full blue leaves on a pixel that it covers by half, colour and alpha both
    // halved.
    const Float4 blue{0, 0, 1, 1}, halfBlue{0, 0, 0.5f, 0.5f}, none{};
    const std::string red = "<rect width=\"2\" height=\"2\" fill=\"red\"/>";  // a second colour: no recolouring
    // The rectangle runs from 2.5 to 10.5, so columns 2 and 10 are half covered. The stroke, 3
    // wide about y 10, runs from 8.5 to 11.5, which halves rows 8 and 11. The clip ends at 10.5
    // and has to give the same half at column 10 although the shape beneath covers that pixel
    // fully.
    expectDrawings(L"edge", {
        {"a rectangle's side half across a pixel", "<rect x=\"2.5\" y=\"4\" width=\"8\" height=\"8\" fill=\"blue\"/>" + red,
         {{{2, 6}, halfBlue}, {{3, 6}, blue}, {{10, 6}, halfBlue}, {{11, 6}, none}}},
        {"a stroke's sides half across pixels",
         "<line x1=\"2\" y1=\"10\" x2=\"18\" y2=\"10\" stroke=\"blue\" stroke-width=\"3\"/>",
         {{{10, 8}, halfBlue}, {{10, 9}, blue}, {{10, 10}, blue}, {{10, 11}, halfBlue}}},
        {"a clip's side half across a pixel",
         "<defs><clipPath id=\"c\"><rect width=\"10.5\" height=\"20\"/></clipPath></defs>"
         "<g clip-path=\"url(#c)\"><rect width=\"20\" height=\"20\" fill=\"blue\"/>" + red + "</g>",
         {{{9, 10}, blue}, {{10, 10}, halfBlue}, {{11, 10}, none}}},
    });
    // A crescent whose outer curve has control points far off it; its tail at the lower left.
    expectDrawings(L"curve", {
        {"a wide curve",
         "<path fill=\"blue\" d=\"M9.58,45.03 C49.61,46.36 43.28,12.29 22.46,12.5 L22.46,3.12 L5.81,17.71 L22.46,33.01 "
         "L22.46,23.34 C36.53,22.75 40.64,44.77 9.58,45.03 z\"/>" + red,
         {{{31, 38}, blue}, {{32, 38}, blue}, {{30, 39}, blue}, {{31, 39}, blue}, {{28, 38}, none}, {{20, 20}, blue}}},
    }, 48);
}

// Red fading to nothing: a pixel's expected alpha is where its centre lies on the gradient.
TEST(Svg, GradientStopsKeepTheirAlpha) {
    // Both stops are the same red and just the alpha falls, so an expected pixel is {alpha, 0, 0,
    // alpha}. Dropping stop-opacity would leave solid red everywhere.
    const std::string fade = "<stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" stop-color=\"red\" stop-opacity=\"0\"/>";
    // Wraps the fade in a gradient named g, which the shape has to refer to. With empty attributes
    // the gradient takes its defaults: bounding-box units, centred, with a radius of half the box.
    auto radial = [&](const std::string& attributes, const std::string& shape) {
        return "<defs><radialGradient id=\"g\" " + attributes + ">" + fade + "</radialGradient></defs>" + shape;
    };
    // Larger than the 20 x 20 picture, so the gradient alone decides each pixel. The centre 10.5
    // used with it is the middle of pixel (10,10), which makes distances whole numbers: (13,14) is
    // 3 and 4 away, so 5, and alpha is 1 - 5 / 10 = 0.5.
    const std::string square = "<rect width=\"21\" height=\"21\" fill=\"url(#g)\"/>";
    // For the linear case the position is (x + y) / 40 taken at the pixel's centre: pixel (2,2)
    // gives 5 / 40, so alpha 0.875, and (17,18) gives 36 / 40, so 0.1. The stroke is probed with
    // the same formula as the fill because the gradient is in user space, not in the box of either
    // shape.
    const struct {
        const char* what;
        std::string content;
        // Coordinates are whole pixel positions held as floats so that they can share an array
        // with the alpha; they are converted back for indexing.
        std::vector<std::array<float, 3>> probes;  // x, y, alpha
    } cases[] = {
        {"linear, a fill and a stroke",
         "<defs><linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"20\" y2=\"20\">" + fade +
             "</linearGradient></defs><rect width=\"20\" height=\"14\" fill=\"url(#g)\"/>"
             "<line x1=\"0\" y1=\"18\" x2=\"20\" y2=\"18\" stroke=\"url(#g)\" stroke-width=\"4\"/>",
         {{2, 2, 0.875f}, {12, 2, 0.625f}, {2, 12, 0.625f}, {17, 2, 0.5f}, {12, 12, 0.375f}, {2, 18, 0.475f}, {17, 18, 0.1f}}},
        // Centre (10.5, 10.5), radius 10: alpha 1 - distance / 10, none past the circle.
        {"radial, centred", radial("gradientUnits=\"userSpaceOnUse\" cx=\"10.5\" cy=\"10.5\" r=\"10\"", square),
         {{12, 10, 0.8f}, {15, 10, 0.5f}, {10, 2, 0.2f}, {13, 14, 0.5f}, {1, 1, 0}}},
        // Focus 5 left of the centre: the ray to the left meets the circle 5 from it, to the right
        // 15 from it; so 3 to the left is 0.6 of the way, 1 and 8 to the right 0.07 and 0.53.
        {"radial, a focus",
         radial("gradientUnits=\"userSpaceOnUse\" cx=\"10.5\" cy=\"10.5\" r=\"10\" fx=\"5.5\" fy=\"10.5\"", square),
         {{6, 10, 0.933f}, {2, 10, 0.4f}, {13, 10, 0.467f}}},
        // The same turned a quarter about the centre: the focus lies above it.
        {"radial, a focus, turned",
         radial("gradientUnits=\"userSpaceOnUse\" cx=\"10.5\" cy=\"10.5\" r=\"10\" fx=\"5.5\" fy=\"10.5\" "
                "gradientTransform=\"rotate(90 10.5 10.5)\"", square),
         {{10, 6, 0.933f}, {10, 2, 0.4f}, {10, 13, 0.467f}}},
        // Bounding-box units on a wide box: an ellipse of 10 by 5 about (10, 5).
        {"radial, box units", radial("", "<rect width=\"20\" height=\"10\" fill=\"url(#g)\"/>"),
         {{9, 4, 0.89f}, {10, 2, 0.5f}, {4, 4, 0.44f}, {0, 0, 0}}},
        // Radius 5 about (10.5, 10.5): 6 away is 1.2 radii (0.8 reflected, 0.2 repeated), 8 away 1.6
        // (0.4, 0.6), 3 away 0.6, and a corner 2.55 (0.55 either way).
        {"radial, reflected",
         radial("gradientUnits=\"userSpaceOnUse\" cx=\"10.5\" cy=\"10.5\" r=\"5\" spreadMethod=\"reflect\"", square),
         {{16, 10, 0.2f}, {10, 2, 0.6f}, {10, 13, 0.4f}, {1, 1, 0.45f}}},
        {"radial, repeated",
         radial("gradientUnits=\"userSpaceOnUse\" cx=\"10.5\" cy=\"10.5\" r=\"5\" spreadMethod=\"repeat\"", square),
         {{16, 10, 0.8f}, {10, 2, 0.4f}, {10, 13, 0.4f}, {1, 1, 0.45f}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = writeSvg((L"fading" + std::to_wstring(n++) + L".svg").c_str(), svg("width=\"20\" height=\"20\"", c.content));
        auto buffer = Media::SvgDocument::createBuffer(path, 20, 20, kGreen);
        ASSERT_TRUE(buffer);
        auto pixels = readBack(buffer->texture.Get());
        for (const auto& [x, y, alpha] : c.probes) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            // The parentheses around the colour are needed: the preprocessor does not group by
            // braces, so the commas inside would split the macro's arguments.
            EXPECT_PIXEL_NEAR(pixels[size_t(y) * 20 + size_t(x)], (Float4{alpha, 0, 0, alpha}), 0.03f);
        }
        DeleteFileW(path.c_str());
    }
}

// Each body must be refused by both entry points, and by an empty result rather than an exception,
// which would fail the test.
TEST(Svg, MissingBrokenAndHostileFilesGiveNothing) {
    // 200 groups, each inside the one before and all closed again. The XML is well formed, so a
    // refusal has to come from the depth.
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "<g>";
    for (int i = 0; i < 200; ++i) deep += "</g>";
    // The counterpart to the nested groups: 30000 siblings directly under the root, so that the
    // number of elements is tested without any depth.
    std::string many;
    for (int i = 0; i < 30000; ++i) many += "<rect width=\"1\" height=\"1\"/>";
    // The entity in the document type case would expand to just 5 x 10 = 50 characters, so it is
    // refused without being large.
    const struct {
        const char* what;
        // The whole file for most cases; the two bound cases build theirs with svg(), so that
        // nothing but size or depth is unusual in them.
        std::string body;
    } cases[] = {
        {"not svg", "just some text"},
        {"another root", "<html><body/></html>"},
        {"broken xml", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect></svg>"},
        {"a document type with entities",
         "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
         "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>&b;</text></svg>"},
        {"an external entity", "<?xml version=\"1.0\"?><!DOCTYPE svg SYSTEM \"file:///C:/windows/win.ini\"><svg/>"},
        {"nesting past the bound", svg("", deep)},
        {"more elements than the bound", svg("", many)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = writeSvg((L"bad" + std::to_wstring(n++) + L".svg").c_str(), c.body);
        EXPECT_FALSE(Media::SvgDocument::canLoadFile(path));
        EXPECT_FALSE(Media::SvgDocument::createBuffer(path, 8, 8, kGreen));
        DeleteFileW(path.c_str());
    }
    // A path that cannot be opened is answered like a bad file, with false and an empty buffer.
    EXPECT_FALSE(Media::SvgDocument::canLoadFile(L"C:\\nowhere\\missing.svg"));
    EXPECT_FALSE(Media::SvgDocument::createBuffer(L"C:\\nowhere\\missing.svg", 8, 8, kGreen));
    // Decided by the name: the test creates neither file. Upper case is accepted, and the
    // extension has to match as a whole, so a longer one that begins with ".svg" is refused.
    EXPECT_TRUE(Media::SvgDocument::isSvgFile(L"C:\\a\\Shape.SVG"));
    EXPECT_FALSE(Media::SvgDocument::isSvgFile(L"C:\\a\\shape.svgz"));
}

// Shapes of absurd size: a circle or ellipse whose numbers are past the range is cut to the view
// (what it covers of the picture is drawn), a shape transformed past any picture is left out; the
// rest of the drawing stays.
TEST(Svg, HugeShapesAreCutToTheViewOrLeftOut) {
    // The rectangle case starts at -1e30 and is 2e30 wide, so it ends at 1e30 and surrounds the
    // picture. The far ellipse is 1e30 to the right, where its radius of 3 cannot reach back to
    // the view.
    const struct {
        const char* what;
        std::string content;
        Float4 left;  // at (1,4)
    } cases[] = {
        {"a circle of radius 1e38 covers the picture", "<circle cx=\"4\" cy=\"4\" r=\"1e38\" fill=\"blue\"/>", {0, 0, 1, 1}},
        {"a rectangle from -1e30 covers the picture", "<rect x=\"-1e30\" y=\"-1e30\" width=\"2e30\" height=\"2e30\" fill=\"blue\"/>",
         {0, 0, 1, 1}},
        {"an ellipse far away", "<ellipse cx=\"1e30\" cy=\"-1e30\" rx=\"3\" ry=\"1e20\" fill=\"blue\"/>", {}},
        {"a rectangle scaled past any picture", "<rect width=\"8\" height=\"8\" transform=\"scale(1e30)\" fill=\"blue\"/>", {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A red rectangle over the right half follows the shape in every case. It shows that the
        // rest of the drawing survives and adds a second colour, so blue stays blue. It must stay
        // red even where the blue shape is left out, so a shape that draws nothing still counts
        // when colours are compared.
        const auto path = writeSvg((L"huge" + std::to_wstring(n++) + L".svg").c_str(),
                                   svg("viewBox=\"0 0 8 8\"", c.content + "<rect x=\"4\" width=\"4\" height=\"8\" fill=\"red\"/>"));
        auto buffer = Media::SvgDocument::createBuffer(path, 8, 8, kGreen);
        ASSERT_TRUE(buffer);
        auto pixels = readBack(buffer->texture.Get());
        EXPECT_PIXEL_NEAR(pixels[4 * 8 + 6], (Float4{1, 0, 0, 1}), 0.02f);  // the red half is drawn
        EXPECT_PIXEL_NEAR(pixels[4 * 8 + 1], c.left, 0.02f);
        DeleteFileW(path.c_str());
    }
}

// Drawings of basic shapes, curves, arcs, transforms and strokes against ImageMagick's rendering
// of the same file at the same size (made before the run by svg-files.sh). Inside the shapes and
// in the empty space the pictures agree; along the edges the two antialiasing methods differ, so
// there the covered areas are compared.
TEST(Svg, DrawingsMatchImageMagicksRendering) {
    // Each name stands for a pair of files, an .svg and the .png rendered from it, which must
    // exist before the test starts.
    for (const wchar_t* name : {L"shapes", L"paths", L"lines"}) {
        SCOPED_TRACE(testing::Message() << name);
        const std::wstring base = System::FileName::expanded(L"%AppData%\\svg\\") + name;
        auto reference = Media::ImageService::Get().loadFromFile(base + L".png");
        ASSERT_TRUE(reference);
        // The reference sets the size of our buffer, so the two pictures can be compared pixel by
        // pixel without scaling.
        const uint32_t w = reference->width, h = reference->height;
        // Drawings of more than one colour are not recoloured.
        auto buffer = Media::SvgDocument::createBuffer(base + L".svg", w, h, kGreen);
        ASSERT_TRUE(buffer);
        const auto pixels = readBack(buffer->texture.Get());
        // Finds a reference pixel, four bytes in the order red, green, blue, alpha.
        auto at = [&](int x, int y) { return reference->row(uint32_t(y)) + 4 * x; };
        int inside = 0, insideOff = 0;
        double coverage = 0, referenceCoverage = 0;
        float excess = 0;  // the most that our alpha passes ImageMagick's along an edge
        int edges = 0;
        for (int y = 0; y < int(h); ++y)
            for (int x = 0; x < int(w); ++x) {
                const uint8_t* r = at(x, y);
                const float a = r[3] / 255.0f;
                // The reference keeps colour apart from alpha while our pixels are premultiplied,
                // so it is converted first: red 255 at alpha 128 becomes about {0.5, 0, 0, 0.5}.
                const Float4 expected{r[0] / 255.0f * a, r[1] / 255.0f * a, r[2] / 255.0f * a, a};
                const Float4& got = pixels[size_t(y) * w + x];
                // Summed alpha is the painted area in pixels, a half-covered pixel counting 0.5.
                // The sums take in the whole picture, inside and edges alike.
                coverage += got[3], referenceCoverage += a;
                float diff = 0;
                // The worst of the four channels counts, so an error in one colour is not averaged
                // away.
                for (int c = 0; c < 4; ++c) diff = std::max(diff, std::abs(got[c] - expected[c]));
                bool flat = true;  // the reference's 5x5 neighbourhood is one colour
                for (int dy = -2; dy <= 2 && flat; ++dy)
                    for (int dx = -2; dx <= 2 && flat; ++dx) {
                        // Beyond the border the nearest edge pixel is used again. That keeps the
                        // reads within the picture and lets a pixel at the border count as flat.
                        const int nx = std::clamp(x + dx, 0, int(w) - 1), ny = std::clamp(y + dy, 0, int(h) - 1);
                        // Compares all four bytes exactly, and the first difference ends both
                        // loops. A pixel within two of an edge is therefore left out of the strict
                        // comparison.
                        flat = std::memcmp(at(nx, ny), r, 4) == 0;
                    }
                if (flat) {
                    ++inside;
                    if (diff > 0.03f) {
                        ++insideOff;
                        // Does not stop the test, so a wrong area is reported with all its pixels.
                        ADD_FAILURE() << "pixel " << x << "," << y << " off by " << diff;
                    }
                } else {
                    // The sign matters: just alpha above the reference is recorded here. Falling
                    // short is expected along edges and is judged by the total area below.
                    excess = std::max(excess, got[3] - a);
                    ++edges;
                }
            }
        // Requires more than a third of the picture to have been compared strictly; otherwise
        // finding no wrong pixel would say little.
        EXPECT_GT(inside, int(w * h / 3));
        EXPECT_EQ(insideOff, 0);
        // A reference of one even colour has no edges, and the area comparison after this would
        // then mean nothing.
        ASSERT_GT(edges, 0);
        // ImageMagick's antialiasing spreads every edge by up to half a pixel outwards, so its
        // shapes cover a little more; ours cover nothing that its do not.
        EXPECT_LT(excess, 0.5f) << "coverage outside ImageMagick's shapes";
        // Thin shapes lose the largest share to the spread: a stroke 4 wide that grows by half a
        // pixel on each side covers 5, a ratio of 0.8. The lower bound leaves room for that, while
        // a missing shape of any size pulls the ratio down.
        EXPECT_GT(coverage / referenceCoverage, 0.78);
        EXPECT_LE(coverage / referenceCoverage, 1.0);
        std::printf("svg %ls: %d flat pixels; %d edge pixels, our alpha above ImageMagick's by %.3f at most; "
                    "coverage %.3f of ImageMagick's\n", name, inside, edges, excess, coverage / referenceCoverage);
    }
}
