// The byte-level writing and reading that every record of the family shares: little-endian
// fixed-size numbers, LEB128 varints (zigzag for signed ones) and raw bytes. Internal to rpl.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace rplbytes {

inline std::uint64_t zigzag(std::int64_t value) {
  return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}
inline std::int64_t unzigzag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

class Writer {
 public:
  void byte(std::uint8_t value) { mBytes.push_back(value); }
  void fixed(std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) byte(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void varint(std::uint64_t value) {
    while (value >= 0x80) {
      byte(static_cast<std::uint8_t>(value | 0x80));
      value >>= 7;
    }
    byte(static_cast<std::uint8_t>(value));
  }
  void signedVarint(std::int64_t value) { varint(zigzag(value)); }
  // A float by its bits, so that it reads back exactly.
  void real(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    fixed(bits, 4);
  }
  void bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    mBytes.insert(mBytes.end(), p, p + size);
  }
  std::vector<std::uint8_t>& result() { return mBytes; }
  const std::vector<std::uint8_t>& result() const { return mBytes; }
  std::size_t size() const { return mBytes.size(); }

 private:
  std::vector<std::uint8_t> mBytes;
};

// Reads from a span; after the first failure every read fails and answers zero. A failure has
// a reason when the bytes were there but said something impossible.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : mBytes(bytes) {}
  bool failed() const { return mFailed; }
  std::size_t remaining() const { return mBytes.size() - mAt; }
  bool atEnd() const { return mAt == mBytes.size(); }
  std::size_t at() const { return mAt; }

  std::uint8_t byte() {
    if (mFailed || mAt >= mBytes.size()) return fail();
    return mBytes[mAt++];
  }
  std::uint64_t fixed(int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) value |= std::uint64_t{byte()} << (8 * i);
    return mFailed ? 0 : value;
  }
  std::uint64_t varint() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = byte();
      if (mFailed) return 0;
      value |= std::uint64_t{b & 0x7Fu} << shift;
      if (0 == (b & 0x80)) return value;
    }
    return fail();
  }
  std::int64_t signedVarint() { return unzigzag(varint()); }
  // A signed number that must fit 32 bits.
  std::int32_t int32() {
    const std::int64_t value = signedVarint();
    if (value < INT32_MIN || value > INT32_MAX) return fail();
    return static_cast<std::int32_t>(value);
  }
  std::int32_t unsigned32() {
    const std::uint64_t value = varint();
    if (value > INT32_MAX) return fail();
    return static_cast<std::int32_t>(value);
  }
  // A count of things that take at least one byte each: never more than there are bytes left.
  std::size_t count() {
    const std::uint64_t value = varint();
    if (value > remaining()) return fail();
    return static_cast<std::size_t>(value);
  }
  float real() {
    const auto bits = static_cast<std::uint32_t>(fixed(4));
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  bool bytes(void* out, std::size_t size) {
    if (mFailed || size > remaining()) return fail();
    std::memcpy(out, mBytes.data() + mAt, size);
    mAt += size;
    return true;
  }
  std::string string(std::size_t size) {
    if (mFailed || size > remaining()) return fail(), std::string();
    std::string text(reinterpret_cast<const char*>(mBytes.data() + mAt), size);
    mAt += size;
    return text;
  }
  // The next size bytes as they are; empty (and failed) when fewer are left.
  std::span<const std::uint8_t> take(std::size_t size) {
    if (mFailed || remaining() < size) {
      fail();
      return {};
    }
    auto part = mBytes.subspan(mAt, size);
    mAt += size;
    return part;
  }
  // The bytes are all there, but say what no program reads: the first reason stays.
  void refuse(std::string reason) {
    if (!mFailed) mReason = std::move(reason);
    fail();
  }
  const std::string& reason() const { return mReason; }

 private:
  std::uint8_t fail() {
    mFailed = true;
    return 0;
  }

  std::span<const std::uint8_t> mBytes;
  std::size_t mAt = 0;
  bool mFailed = false;
  std::string mReason;
};

}  // namespace rplbytes
