#!/usr/bin/env python3
"""A stand-in for an archive downloaded from the GSI's download service:
a ZIP holding a ZIP of one DEM XML file (JPGIS GML, the 10 m mesh of
second-order mesh 533945 on JGD2011), as the service packs them, with a
smooth made-up terrain. For the README's worked example.

    gsi_download.py ARCHIVE.zip
"""
import io
import math
import sys
import zipfile

MESH = "533945"
SOUTH, WEST, NORTH, EAST = 35.666666667, 139.625, 35.75, 139.75
COLS, ROWS = 1125, 750


def tuples():
    lines = []
    for y in range(ROWS):  # rows from the north, columns from the west
        for x in range(COLS):
            h = 40.0 + 25.0 * math.sin(x / 90.0) + 15.0 * math.cos(y / 70.0) + 0.02 * x
            lines.append("地表面,%.2f" % h)
    return "\n".join(lines)


def dem_xml():
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<Dataset xmlns:gml="http://www.opengis.net/gml/3.2" gml:id="Dataset1">\n'
        "<description></description>\n"
        '<DEM gml:id="DEM001">\n'
        "<fid>fgoid:10-00100-15-6471-" + MESH + "</fid>\n"
        "<type>10mメッシュ（標高）</type>\n"
        "<mesh>" + MESH + "</mesh>\n"
        '<coverage gml:id="DEM001-3">\n'
        "<gml:boundedBy>\n"
        '<gml:Envelope srsName="fguuid:jgd2011.bl">\n'
        "<gml:lowerCorner>%.9f %.9f</gml:lowerCorner>\n"
        "<gml:upperCorner>%.9f %.9f</gml:upperCorner>\n"
        "</gml:Envelope>\n</gml:boundedBy>\n<gml:gridDomain>\n"
        '<gml:Grid dimension="2" gml:id="DEM001-4">\n'
        "<gml:limits>\n<gml:GridEnvelope>\n<gml:low>0 0</gml:low>\n"
        "<gml:high>%d %d</gml:high>\n</gml:GridEnvelope>\n</gml:limits>\n"
        "<gml:axisLabels>x y</gml:axisLabels>\n</gml:Grid>\n</gml:gridDomain>\n"
        "<gml:rangeSet>\n<gml:DataBlock>\n"
        '<gml:rangeParameters><gml:QuantityList uom="DEM構成点"></gml:QuantityList></gml:rangeParameters>\n'
        "<gml:tupleList>\n" % (SOUTH, WEST, NORTH, EAST, COLS - 1, ROWS - 1)
        + tuples()
        + "\n</gml:tupleList>\n</gml:DataBlock>\n</gml:rangeSet>\n"
        "<gml:coverageFunction>\n<gml:GridFunction>\n"
        '<gml:sequenceRule order="+x-y">Linear</gml:sequenceRule>\n'
        "<gml:startPoint>0 0</gml:startPoint>\n</gml:GridFunction>\n</gml:coverageFunction>\n"
        "</coverage>\n</DEM>\n</Dataset>\n"
    )


def main():
    inner = io.BytesIO()
    with zipfile.ZipFile(inner, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("FG-GML-5339-45-DEM10B-20161001.xml", dem_xml().encode("utf-8"))
    with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("FG-GML-5339-45-DEM10B.zip", inner.getvalue())


if __name__ == "__main__":
    main()
