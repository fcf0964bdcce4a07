// A per-cell array that reads as zeros from the start without writing
// them: memory fresh from calloc is the system's zero pages until it is
// written, so a run that touches few of its entries pays for few pages.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace orvek {

template <typename T>
class ZeroedArray {
public:
    ZeroedArray() = default;
    ~ZeroedArray() { std::free(data_); }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;

    // n zeros; a later run of the same size clears what the last one
    // wrote. Like a vector's, the allocation throws when memory is short.
    void reset(size_t n) {
        if (data_ != nullptr && n <= capacity_) {
            std::memset(data_, 0, n * sizeof(T));
        } else {
            replace(n);
        }
        size_ = n;
    }
    // At least n entries, the ones held kept and the new ones zero.
    void grow(size_t n) {
        if (n <= size_) return;
        if (n > capacity_) {
            T* old = data_;
            const size_t kept = size_;
            data_ = nullptr;
            replace(n);
            if (old != nullptr) std::memcpy(data_, old, kept * sizeof(T));
            std::free(old);
        } else {
            std::memset(data_ + size_, 0, (n - size_) * sizeof(T));
        }
        size_ = n;
    }
    void clear_all() {
        if (data_ != nullptr) std::memset(data_, 0, size_ * sizeof(T));
    }
    size_t size() const { return size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

private:
    void replace(size_t n) {
        std::free(data_);
        capacity_ = size_ = 0;
        data_ = static_cast<T*>(std::calloc(n == 0 ? 1 : n, sizeof(T)));
        if (data_ == nullptr) throw std::bad_alloc();
        capacity_ = n;
    }

    T* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

}  // namespace orvek
