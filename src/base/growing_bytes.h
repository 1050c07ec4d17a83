// Bytes that grow at their end, in room that doubles without being filled first, so that
// text can be put together where it will stay (Room, then Commit): a std::string grows only
// by filling, and text put together beside it costs a copy of every byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace zevranto {

class GrowingBytes {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }
  // Never null, as a string's: an empty text's bytes may still be handed to memcpy.
  const char* data() const { return data_ ? data_.get() : ""; }
  operator std::string_view() const { return {data(), size_}; }

  // Room for size bytes more; the pages of room not written take no memory.
  void reserve(std::size_t size) {
    if (size > capacity_) MoveTo(size);
  }
  // Where room bytes may be written after the end, for Commit to take the first size of.
  char* Room(std::size_t room) {
    if (room > capacity_ - size_) MoveTo(std::max(capacity_ * 2, size_ + room));
    return data_.get() + size_;
  }
  void Commit(std::size_t size) { size_ += size; }
  void append(std::string_view text) {
    if (!text.empty()) std::memcpy(Room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  void clear() { size_ = 0; }
  void ShortenTo(std::size_t size) { size_ = std::min(size, size_); }
  // Empty, with its room given back.
  void Release() {
    data_.reset();
    size_ = capacity_ = 0;
  }

 private:
  void MoveTo(std::size_t capacity) {
    std::unique_ptr<char[]> moved(new char[capacity]);
    if (size_ > 0) std::memcpy(moved.get(), data_.get(), size_);
    data_ = std::move(moved);
    capacity_ = capacity;
  }
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace zevranto
