#pragma once
// Helpers shared by the resource editor's and the icon step's tests: icons
// made with icoutils, in the kit's scratch folders.
#include <cstdint>
#include <string>
#include <vector>

#include "TestKit.h"

namespace testsupport {

using testkit::Ran;
using testkit::ReadFile;
using testkit::Run;
using testkit::WriteFile;

// The kit's scratch folder, its name a string for these tests' command lines.
class TempDir : public testkit::ScratchDir {
 public:
  TempDir() : path_(ScratchDir::path().string()) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A w x h RGBA PNG: a pattern drawn from rgba, or one plain colour for 0.
std::string MakePng(unsigned width, unsigned height, std::uint32_t rgba);
// An .ico made by icotool -c: BMP entries of the given sizes, then raw PNG
// entries (kept as PNG inside the icon) of the given sizes. Seed 0 gives
// plain-coloured images.
std::string MakeIco(const std::string& dir, const std::string& name, const std::vector<unsigned>& bmpSizes,
                    const std::vector<unsigned>& pngSizes, std::uint32_t seed);

// The images of an .ico as icotool -x writes them, sorted by file name.
std::vector<std::string> IcoImages(const std::string& ico);
// The images of the icon group type 14 / name / language as wrestool rebuilds it.
std::vector<std::string> GroupImages(const std::string& pe, const std::string& name, const std::string& language);
// One resource's raw bytes (wrestool -x -R); empty when there is none.
std::string RawResource(const std::string& pe, const std::string& type, const std::string& name,
                        const std::string& language);
// wrestool -l, one resource a line.
std::vector<std::string> ListResources(const std::string& pe);

}  // namespace testsupport
