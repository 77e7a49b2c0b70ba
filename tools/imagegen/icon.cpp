// The desktop icon: the game's scene in a tile. The gun tower (the very picture the game draws)
// stands inside the red shield ring while a green, a blue and a purple blob fall in. Drawn
// anew for every size with outlines no thinner than a pixel, so that at 16 pixels it still
// reads as a ring, a hub and three coloured dots rather than a smudge.
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "pictures.h"

namespace imagegen {

namespace {

// Samples per output pixel along each axis.
constexpr int SUPERSAMPLING = 4;

struct IconBlob {
  int colourIndex;  // into colourArgb
  Vec2 centre;
  double radius;
};

const IconBlob ICON_BLOBS[] = {
    {1, {-0.6, 0.6}, 0.25},   // green, upper left
    {2, {0.64, 0.34}, 0.21},  // blue, right
    {3, {0.26, -0.68}, 0.2},  // purple, below
};

Rgb shadedBlob(const IconBlob& blob, Vec2 p, bool withMark) {
  const Rgb base = rgbOf(colourArgb(blob.colourIndex));
  const Vec2 q = (p - blob.centre) * (1.0 / blob.radius);
  const double r2 = std::min(1.0, dot(q, q));
  // A sphere lit from the upper left, as the game's blobs are.
  const double nz = std::sqrt(1.0 - r2);
  const double diffuse = std::max(0.0, -0.45 * q.x + 0.55 * q.y + 0.7 * nz);
  Rgb colour = base * (0.35 + 0.75 * diffuse);
  const double highlight = smoothstep(0.42, 0.0, length(q - Vec2{-0.35, 0.4}));
  colour = mix(colour, Rgb{1.0, 1.0, 1.0}, 0.6 * highlight);
  if (withMark) {
    const double mark = coverage(colourMarkDistance(blob.colourIndex, q * (1.0 / 0.55)) * 0.55, 0.08);
    const Rgb tint = (1 == blob.colourIndex) ? base * 0.35 : mix(base, Rgb{1.0, 1.0, 1.0}, 0.5);
    colour = mix(colour, tint, 0.8 * mark);
  }
  return {clamp01(colour.r), clamp01(colour.g), clamp01(colour.b)};
}

}  // namespace

Picture drawIcon(int size) {
  if (size < 8) throw std::invalid_argument("An icon is at least 8 pixels wide.");
  const int side = size * SUPERSAMPLING;
  const double half = side / 2.0;
  const double sample = 1.0 / half;       // one sample in the icon's units (-1 .. 1)
  const double outputPixel = 2.0 / size;  // one pixel of the finished icon

  // The gun tower, from the game's own picture, drawn inside the ring.
  const Picture gun = drawGun(256);
  const double gunRadius = 0.3;

  const double ringRadius = 0.55;
  const double ringWidth = std::max(0.1, 1.4 * outputPixel);
  const bool marks = size >= 48;
  const Rgb shieldRed = rgbOf(RED_ARGB);

  Canvas canvas(side, side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const Vec2 p{(x + 0.5 - half) / half, -(y + 0.5 - half) / half};
      const double r = length(p);

      // The tile: the deep blue of the play field, lighter towards the top.
      const double tile = coverage(sdRoundBox(p, {0.97, 0.97}, 0.26), sample);
      Rgb ground = mix(Rgb{0.04, 0.05, 0.16}, Rgb{0.14, 0.15, 0.4}, clamp01(0.5 + 0.5 * p.y));
      // The shield's glow on the ground around the ring.
      const double glow = std::exp(-std::pow((r - ringRadius) / 0.16, 2.0));
      ground = ground + shieldRed * (0.35 * glow);
      Rgba out = premultiplied({clamp01(ground.r), clamp01(ground.g), clamp01(ground.b)}, tile);

      // The shield ring, brighter where the light falls.
      const double ring = coverage(std::abs(r - ringRadius) - ringWidth / 2.0, sample) * tile;
      if (ring > 0.0) {
        const double lit = clamp01(0.5 + 0.5 * dot(p * (1.0 / std::max(r, 1e-9)), Vec2{-0.6, 0.8}));
        out = over(premultiplied(mix(shieldRed * 0.8, mix(shieldRed, Rgb{1.0, 1.0, 1.0}, 0.35), lit), ring),
                   out);
      }

      for (const IconBlob& blob : ICON_BLOBS) {
        const double cover = coverage(sdCircle(p - blob.centre, blob.radius), sample) * tile;
        if (cover > 0.0) out = over(premultiplied(shadedBlob(blob, p, marks), cover), out);
      }

      // The tower: the game's gun picture, nearest texel of the fine grid.
      if (r < gunRadius) {
        const Vec2 g = p * (1.0 / gunRadius);
        const int gx = std::clamp(static_cast<int>((g.x + 1.0) / 2.0 * gun.columns), 0, gun.columns - 1);
        const int gy = std::clamp(static_cast<int>((1.0 - g.y) / 2.0 * gun.rows), 0, gun.rows - 1);
        const Texel t = gun.at(gx, gy);
        // The canopy is mostly glass; at small sizes it would vanish into the ground, so the
        // tower is backed by a steel disc.
        out = over(premultiplied(Rgb{0.3, 0.34, 0.42}, coverage(r - gunRadius * 0.97, sample)), out);
        out = over(premultiplied(rgbOf(t), (t >> 24) / 255.0), out);
      }
      canvas.at(x, y) = out;
    }
  }

  // Each output pixel is the mean of its samples (premultiplied, so edges stay clean).
  Canvas icon(size, size);
  const double weight = 1.0 / (SUPERSAMPLING * SUPERSAMPLING);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgba sum;
      for (int sy = 0; sy < SUPERSAMPLING; ++sy) {
        for (int sx = 0; sx < SUPERSAMPLING; ++sx) {
          const Rgba& s = canvas.at(x * SUPERSAMPLING + sx, y * SUPERSAMPLING + sy);
          sum = {sum.r + s.r, sum.g + s.g, sum.b + s.b, sum.a + s.a};
        }
      }
      icon.at(x, y) = {sum.r * weight, sum.g * weight, sum.b * weight, sum.a * weight};
    }
  }
  return toAlphaPicture(icon);
}

const std::vector<int>& iconSizes() {
  static const std::vector<int> sizes = {16, 32, 48, 64, 128, 256};
  return sizes;
}

std::string encodePng(const Picture& picture) {
  auto put32 = [](std::string& bytes, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  std::string png = "\x89PNG\r\n\x1a\n";
  auto chunk = [&](const char* type, const std::string& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };

  std::string header;
  put32(header, static_cast<std::uint32_t>(picture.columns));
  put32(header, static_cast<std::uint32_t>(picture.rows));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  chunk("IHDR", header);

  // Every row: filter type 0, then red, green, blue, alpha.
  std::string raw;
  raw.reserve(static_cast<std::size_t>(picture.rows) * (1 + 4 * picture.columns));
  for (int y = 0; y < picture.rows; ++y) {
    raw.push_back('\0');
    for (int x = 0; x < picture.columns; ++x) {
      const Texel t = picture.at(x, y);
      for (int shift : {16, 8, 0, 24}) raw.push_back(static_cast<char>((t >> shift) & 0xFF));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (Z_OK != compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                        reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9)) {
    throw std::runtime_error("Could not compress the PNG data.");
  }
  packed.resize(packedSize);
  chunk("IDAT", packed);
  chunk("IEND", "");
  return png;
}

void writeIcons(const std::string& directory) {
  for (int size : iconSizes()) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = std::filesystem::path(directory) / name / "apps";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "vorplex.png").string();
    const std::string bytes = encodePng(drawIcon(size));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) throw std::runtime_error("Could not write " + path + ".");
  }
}

}  // namespace imagegen
