#!/usr/bin/python3
"""Builds the tiny test font "Kelvra Box" (1000 units per em, ascent 800, descent 200): every
printable ASCII character is the box (100,0)-(500,600) with advance 600; U+E000 is a COLR glyph of
a red left half and a blue right half; U+3008 has the vertical form "bracketvert" (a wide bar).
Also builds "Kelvra Picture", the same boxes with colour pictures: "P" a green PNG of the sbix table
(a 20 pixel-per-em strike, 8 x 12 pixels 2 pixels right of the origin: the box's ink), "S" and "T"
a blue and a red rectangle over the box in one document of the SVG table, "Y" a yellow one in a
gzip-compressed document; "A" has no picture and "B" a broken one.
Also writes what fontTools reads from a system font's name and GSUB tables, for comparison."""
import struct
import subprocess
import sys
import zlib
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.colorLib.builder import buildCOLR, buildCPAL
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString


def rect(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0)); pen.lineTo((x0, y1)); pen.lineTo((x1, y1)); pen.lineTo((x1, y0)); pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


def build_box_font(path):
    names = [".notdef", "space", "box", "color", "left", "right", "bracket", "bracketvert"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {0x20: "space", 0xE000: "color", 0x3008: "bracket"}
    for c in range(0x21, 0x7F):
        cmap[c] = "box"
    fb.setupCharacterMap(cmap)
    fb.setupGlyf({".notdef": empty(), "space": empty(), "box": rect(100, 0, 500, 600), "color": rect(100, 0, 500, 600),
                  "left": rect(100, 0, 300, 600), "right": rect(300, 0, 500, 600),
                  "bracket": rect(100, 0, 200, 600), "bracketvert": rect(0, 100, 1000, 200)})
    metrics = {n: (600, 100) for n in names}
    metrics["bracketvert"] = (1000, 0)
    metrics[".notdef"] = metrics["space"] = (600, 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200, lineGap=0)
    fb.setupNameTable({"familyName": "Kelvra Box", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0, usWinAscent=800, usWinDescent=200,
                yStrikeoutSize=50, yStrikeoutPosition=300, fsSelection=0x40)
    fb.setupPost()
    fb.font["COLR"] = buildCOLR({"color": [("left", 0), ("right", 1)]})
    fb.font["CPAL"] = buildCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)]])
    addOpenTypeFeaturesFromString(fb.font, "feature vert { sub bracket by bracketvert; } vert;")
    fb.save(path)


def png(width, height, rgba):
    """A PNG of one straight-alpha colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def magick(colour, form, *options):
    """An 8 x 12 picture of one colour in an ImageMagick output form."""
    return subprocess.run(["convert", "-size", "8x12", "xc:" + colour, *options, form + ":-"], check=True,
                          stdout=subprocess.PIPE).stdout


def raw_table(tag, data):
    from fontTools.ttLib.tables.DefaultTable import DefaultTable
    table = DefaultTable(tag)
    table.data = data
    return table


def bgra_strike(first, small, shared):
    """CBLC and CBDT of one 32-bit strike at 20 pixels per em holding glyphs first and first + 1, two
    8 x 12 BGRA pictures (opaque: premultiplied as they are) 2 pixels right of the origin with their
    top 12 pixels above the baseline: the first in image format 1 (small metrics before the pixels,
    index format 1), the second in image format 5 (big metrics shared in index format 2)."""
    small_metrics = struct.pack(">BBbbB", 12, 8, 2, 12, 12)
    big_metrics = struct.pack(">BBbbBbbB", 12, 8, 2, 12, 12, 0, 0, 12)
    cbdt = struct.pack(">HH", 3, 0) + small_metrics + small + shared
    shared_at = 4 + len(small_metrics) + len(small)
    subtables = [struct.pack(">HHIII", 1, 1, 4, 0, len(small_metrics) + len(small)),
                 struct.pack(">HHII", 2, 5, shared_at, len(shared)) + big_metrics]
    array_size = 8 * len(subtables)
    array, offset = b"", array_size
    for k, sub in enumerate(subtables):
        array += struct.pack(">HHI", first + k, first + k, offset)
        offset += len(sub)
    index = array + b"".join(subtables)
    line = struct.pack(">bbBbbbbbbbbb", 16, -4, 8, 1, 0, 0, 0, 0, 0, 0, 0, 0)
    size = struct.pack(">IIII", 8 + 48, len(index), len(subtables), 0) + line + line + struct.pack(
        ">HHBBBb", first, first + 1, 20, 20, 32, 1)
    cblc = struct.pack(">HHI", 3, 0, 1) + size + index
    return raw_table("CBLC", cblc), raw_table("CBDT", cbdt)


def build_picture_font(path):
    from fontTools.ttLib import newTable
    from fontTools.ttLib.tables.sbixStrike import Strike
    from fontTools.ttLib.tables.sbixGlyph import Glyph
    names = [".notdef", "space", "box", "pic", "svgblue", "svgred", "svgyellow", "broken", "jpeg", "tiff", "bgra",
             "bgrashared"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x20: "space", 0x41: "box", 0x50: "pic", 0x53: "svgblue", 0x54: "svgred", 0x59: "svgyellow",
                          0x42: "broken", 0x4A: "jpeg", 0x46: "tiff", 0x47: "bgra", 0x48: "bgrashared"})
    box = rect(100, 0, 500, 600)
    fb.setupGlyf({n: empty() if n in (".notdef", "space") else box for n in names})
    metrics = {n: (600, 100) for n in names}
    metrics[".notdef"] = metrics["space"] = (600, 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200, lineGap=0)
    fb.setupNameTable({"familyName": "Kelvra Picture", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0, usWinAscent=800, usWinDescent=200,
                fsSelection=0x40)
    fb.setupPost()
    sbix = newTable("sbix")
    sbix.version, sbix.flags = 1, 1
    strike = Strike(ppem=20, resolution=72)
    strike.glyphs["pic"] = Glyph(glyphName="pic", graphicType="png ", originOffsetX=2, originOffsetY=0,
                                 imageData=png(8, 12, (0, 255, 0, 255)))
    strike.glyphs["broken"] = Glyph(glyphName="broken", graphicType="png ", originOffsetX=2, originOffsetY=0,
                                    imageData=b"not a picture")
    strike.glyphs["jpeg"] = Glyph(glyphName="jpeg", graphicType="jpg ", originOffsetX=2, originOffsetY=0,
                                  imageData=magick("#ff00ff", "jpg", "-quality", "100"))
    strike.glyphs["tiff"] = Glyph(glyphName="tiff", graphicType="tiff", originOffsetX=2, originOffsetY=0,
                                  imageData=magick("#00ffff", "tiff"))
    sbix.strikes = {20: strike}
    fb.font["sbix"] = sbix
    fb.font["CBLC"], fb.font["CBDT"] = bgra_strike(names.index("bgra"), magick("#ff8000", "BGRA", "-depth", "8"),
                                                   magick("#8000ff", "BGRA", "-depth", "8"))
    from fontTools.ttLib.tables.S_V_G_ import SVGDocument
    blue, red, yellow = names.index("svgblue"), names.index("svgred"), names.index("svgyellow")
    shape = '<g id="glyph%d"><rect x="100" y="-600" width="400" height="600" fill="%s"/></g>'
    svg = newTable("SVG ")
    svg.docList = [
        SVGDocument('<svg xmlns="http://www.w3.org/2000/svg">%s%s</svg>' % (shape % (blue, "#0000ff"), shape % (red, "#ff0000")),
                    blue, red, False),
        SVGDocument('<svg xmlns="http://www.w3.org/2000/svg">%s</svg>' % (shape % (yellow, "#ffff00")), yellow, yellow, True)]
    fb.font["SVG "] = svg
    fb.save(path)


def describe_system_font(path, out):
    """Win32 family names (name IDs 1, or 16 when present) per language, and vert/vrt2 pairs."""
    from fontTools.ttLib import TTFont
    font = TTFont(path, fontNumber=0)
    with open(out, "w", encoding="utf-8") as f:
        for rec in font["name"].names:
            if rec.platformID == 3 and rec.nameID in (1, 16):
                f.write("name %d %04x %s\n" % (rec.nameID, rec.langID, rec.toUnicode()))
        cmap = font.getBestCmap()
        gsub = font["GSUB"].table
        order = font.getGlyphOrder()
        wanted = {cmap[c]: c for c in (0x3008, 0x3009, 0x300C, 0xFF08, 0x30FC) if c in cmap}
        for tag in ("vert", "vrt2"):
            for rec in gsub.FeatureList.FeatureRecord:
                if rec.FeatureTag != tag:
                    continue
                for li in rec.Feature.LookupListIndex:
                    lookup = gsub.LookupList.Lookup[li]
                    for st in lookup.SubTable:
                        st = getattr(st, "ExtSubTable", st)
                        for src, dst in getattr(st, "mapping", {}).items():
                            if src in wanted:
                                f.write("vert %04x %d %d\n" % (wanted[src], order.index(src), order.index(dst)))
                                del wanted[src]


if __name__ == "__main__":
    build_box_font(sys.argv[1])
    if len(sys.argv) > 4:
        build_picture_font(sys.argv[4])
    if len(sys.argv) > 3:
        describe_system_font(sys.argv[2], sys.argv[3])
