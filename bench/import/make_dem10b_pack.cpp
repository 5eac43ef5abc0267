// The importer benchmark's data: a first-order mesh (64 second-order
// meshes) of DEM10B as GSI hands it out, an outer ZIP of one ZIP per mesh,
// each holding the mesh's JPGIS GML file; and the same cells as one
// Float32 GeoTIFF on JGD2011 for gdalwarp.
//
//   make_dem10b_pack FOLDER [FIRST_ORDER_CODE]   (default 5339)
//
// The ground is a smooth made-up relief (sums of long waves), 0 to about
// 2500 m, written in two decimals.
#include <gdal.h>
#include <ogr_srs_api.h>
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Builds one raster and 64 zipped XML documents from the same height function, so both outputs
// describe the same cells. Worker threads split the mesh numbers 0 to 63 among themselves; each
// mesh fills its own slot in the name and ZIP lists and its own block of one shared raster, so no
// lock is needed. Once the workers have joined, the main thread packs the slots into the outer ZIP
// and then writes the raster as a GeoTIFF.
constexpr int kCols = 1125, kRows = 750;  // one DEM10B mesh: 0.4" cells

// Degrees go straight into the sines. The waves sum to between -50 and 2450, and the clamp at zero
// also matters to the text output: a negative count of hundredths would put a minus sign after the
// decimal point.
double Ground(double lat, double lon) {
  double h = 1200 + 700 * std::sin(lat * 37.0) * std::cos(lon * 29.0) + 400 * std::sin(lat * 113.0 + lon * 71.0) +
             150 * std::cos(lat * 431.0 - lon * 257.0);
  return std::max(0.0, h);
}

// Returns the XML and, as a side effect, fills this mesh's block of `tiff`, which must already
// hold 8 x 8 meshes. Example: 53, 39, q 4, v 5 gives south 35.6667 and west 139.625.
std::string MeshXml(int latBand, int lonBand, int q, int v, std::vector<float>* tiff, int tiffCols) {
  double south = latBand / 1.5 + q / 12.0, west = 100 + lonBand + v / 8.0;
  double north = south + 1 / 12.0, east = west + 1 / 8.0;
  char code[16];
  std::snprintf(code, sizeof code, "%02d%02d%d%d", latBand, lonBand, q, v);
  std::string xml;
  // Enough for the whole document without regrowth: 843,750 lines of at most 18 bytes are about
  // 15.2 million bytes.
  xml.reserve(16u << 20);
  char line[256];
  xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Dataset xmlns:gml=\"http://www.opengis.net/gml/3.2\" gml:id=\"Dataset1\">\n"
         "<description>benchmark data</description>\n<DEM gml:id=\"DEM001\">\n";
  xml += std::string("<fid>fgoid:10-00200-11-6475-") + code + "</fid>\n<type>10mメッシュ（標高）</type>\n<mesh>" + code +
         "</mesh>\n<coverage gml:id=\"DEM001-3\">\n<gml:boundedBy>\n<gml:Envelope srsName=\"fguuid:jgd2011.bl\">\n";
  std::snprintf(line, sizeof line, "<gml:lowerCorner>%.9f %.9f</gml:lowerCorner>\n<gml:upperCorner>%.9f %.9f</gml:upperCorner>\n",
                south, west, north, east);
  xml += line;
  xml += "</gml:Envelope>\n</gml:boundedBy>\n<gml:gridDomain>\n<gml:Grid dimension=\"2\" gml:id=\"DEM001-4\">\n"
         "<gml:limits>\n<gml:GridEnvelope>\n<gml:low>0 0</gml:low>\n<gml:high>1124 749</gml:high>\n"
         "</gml:GridEnvelope>\n</gml:limits>\n<gml:axisLabels>x y</gml:axisLabels>\n</gml:Grid>\n</gml:gridDomain>\n"
         "<gml:rangeSet>\n<gml:DataBlock>\n<gml:rangeParameters><gml:QuantityList uom=\"DEM構成点\"></gml:QuantityList>"
         "</gml:rangeParameters>\n<gml:tupleList>\n";
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      // Heights are sampled at cell centres, 9000 cells to the degree, with row 0 at the north
      // edge.
      double lat = north - (r + 0.5) / 9000.0, lon = west + (c + 0.5) / 9000.0;
      // Rounded once, so the text and the raster carry the same value: 1234.567 becomes 123457,
      // then 1234.57 in both.
      long hundredths = std::lround(Ground(lat, lon) * 100);
      std::snprintf(line, sizeof line, "地表面,%ld.%02ld\n", hundredths / 100, hundredths % 100);
      xml += line;
      // q counts northward but raster rows count southward, so q 7 starts at row 0 and q 0 at row
      // 5250.
      size_t row = static_cast<size_t>((7 - q) * kRows + r), col = static_cast<size_t>(v * kCols + c);
      (*tiff)[row * static_cast<size_t>(tiffCols) + col] = static_cast<float>(hundredths / 100.0);
    }
  xml += "</gml:tupleList>\n</gml:DataBlock>\n</gml:rangeSet>\n<gml:coverageFunction>\n<gml:GridFunction>\n"
         "<gml:sequenceRule order=\"+x-y\">Linear</gml:sequenceRule>\n<gml:startPoint>0 0</gml:startPoint>\n"
         "</gml:GridFunction>\n</gml:coverageFunction>\n</coverage>\n</DEM>\n</Dataset>\n";
  return xml;
}

// A ZIP in memory of one entry.
std::string ZipOf(const std::string& name, const std::string& bytes, bool store) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &error);
  // Closing the archive drops its reference to the sink; this extra one keeps the finished bytes
  // readable until the free below.
  zip_source_keep(sink);
  zip_t* archive = zip_open_from_source(sink, ZIP_TRUNCATE, &error);
  // The source borrows `bytes` without copying, and they are read only when the archive is closed.
  zip_source_t* entry = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_int64_t index = zip_file_add(archive, name.c_str(), entry, ZIP_FL_ENC_UTF_8);
  if (store) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  zip_close(archive);
  std::string out;
  zip_stat_t stat;
  if (zip_source_stat(sink, &stat) == 0 && zip_source_open(sink) == 0) {
    out.resize(static_cast<size_t>(stat.size));
    zip_source_read(sink, out.data(), stat.size);
    zip_source_close(sink);
  }
  zip_source_free(sink);
  zip_error_fini(&error);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_dem10b_pack FOLDER [FIRST_ORDER_CODE]\n");
    return 2;
  }
  std::string folder = argv[1], first = argc > 2 ? argv[2] : "5339";
  int latBand = std::stoi(first.substr(0, 2)), lonBand = std::stoi(first.substr(2, 2));
  std::filesystem::create_directories(folder);
  const int tiffCols = 8 * kCols, tiffRows = 8 * kRows;
  std::vector<float> tiff(static_cast<size_t>(tiffCols) * tiffRows);
  std::vector<std::string> names(64), inner(64);
  std::vector<std::thread> pool;
  // The thread count may be reported as 0, hence the minimum of one.
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      // Striding by the thread count gives each mesh to exactly one worker: with 8 threads, worker
      // 3 takes 3, 11, 19 and so on to 59.
      for (unsigned m = t; m < 64; m += threads) {
        int q = static_cast<int>(m / 8), v = static_cast<int>(m % 8);
        std::string base = "FG-GML-" + first + "-" + std::to_string(q) + std::to_string(v) + "-DEM10B-20161001";
        names[m] = base + ".zip";
        inner[m] = ZipOf(base + ".xml", MeshXml(latBand, lonBand, q, v, &tiff, tiffCols), false);
      }
    });
  for (std::thread& t : pool) t.join();

  std::string outerPath = folder + "/PackDLMap-" + first + "-DEM10B.zip";
  std::remove(outerPath.c_str());
  int code = 0;
  zip_t* outer = zip_open(outerPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (outer == nullptr) return 1;
  for (int m = 0; m < 64; ++m) {
    // Borrowed again: `inner` must stay unchanged until the outer archive is closed.
    zip_source_t* entry = zip_source_buffer(outer, inner[static_cast<size_t>(m)].data(), inner[static_cast<size_t>(m)].size(), 0);
    zip_int64_t index = zip_file_add(outer, names[static_cast<size_t>(m)].c_str(), entry, ZIP_FL_ENC_UTF_8);
    // The inner ZIPs are already deflated, so compressing them again would cost time for little
    // gain.
    zip_set_file_compression(outer, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  if (zip_close(outer) != 0) return 1;

  GDALAllRegister();
  std::string tiffPath = folder + "/" + first + "-DEM10B.tif";
  const char* options[] = {"TILED=YES", nullptr};
  GDALDatasetH dataset =
      GDALCreate(GDALGetDriverByName("GTiff"), tiffPath.c_str(), tiffCols, tiffRows, 1, GDT_Float32, const_cast<char**>(options));
  if (dataset == nullptr) return 1;
  // The origin is the north-west corner of the corner cell, not its centre; for 5339 that is 139
  // E, 36 N. The negative row step runs south.
  double gt[6] = {100.0 + lonBand, 1 / 9000.0, 0, latBand / 1.5 + 2 / 3.0, 0, -1 / 9000.0};
  GDALSetGeoTransform(dataset, gt);
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 6668);
  GDALSetSpatialRef(dataset, srs);
  OSRDestroySpatialReference(srs);
  if (GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, 0, tiffCols, tiffRows, tiff.data(), tiffCols, tiffRows,
                   GDT_Float32, 0, 0) != CE_None)
    return 1;
  // Closing flushes blocks GDAL still holds, so the paths are printed only afterwards.
  GDALClose(dataset);
  std::printf("%s\n%s\n", outerPath.c_str(), tiffPath.c_str());
  return 0;
}
