/*
 * Implements a string that owns a heap buffer once it holds text, an array of such strings, and a
 * few byte helpers. Constructors and assignments go through Assign, which empties the string and
 * hands over to Append, the one place where a string's buffer grows. A capacity of 0 marks the
 * shared empty text, which must be neither written nor freed. The length is stored, but searches
 * and comparisons stop at the first NUL.
 */
#include "platform/framework/string.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
const char kNoText[1] = "";

// strcmp's sign.
int CompareText(const char* a, const char* b) {
  // Compared as unsigned, so bytes from 0x80 up sort after ASCII whatever the sign of char. "ab"
  // against "abc" ends at 0 - 'c', a negative result.
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  while (*x && *x == *y) ++x, ++y;
  return *x - *y;
}
}  // namespace

CString::CString() : data_(const_cast<char*>(kNoText)), length_(0), capacity_(0) {}
CString::CString(const char* text) : CString() { Assign(text ? text : "", text ? (int)strlen(text) : 0); }
CString::CString(const char* text, int length) : CString() { Assign(text, length); }
CString::CString(const CString& other) : CString() { Assign(other.c_str(), other.length_); }
CString::~CString() {
  if (capacity_) free(data_);
}

CString& CString::operator=(const CString& other) {
  if (this != &other) Assign(other.c_str(), other.length_);
  return *this;
}
CString& CString::operator=(const char* text) {
  // The text may point into this string's own buffer.
  CString copy(text);
  Assign(copy.c_str(), copy.length_);
  return *this;
}
CString& CString::operator+=(const CString& other) {
  if (this == &other) {
    // Append may move the buffer while growing, which would leave a pointer to this string's own
    // text dangling, so a copy is appended.
    CString copy(other);
    Append(copy.c_str(), copy.length_);
  } else {
    Append(other.c_str(), other.length_);
  }
  return *this;
}
CString& CString::operator+=(const char* text) {
  if (text) *this += CString(text);
  return *this;
}
CString& CString::operator+=(char c) {
  Append(&c, 1);
  return *this;
}

void CString::Empty() { Assign("", 0); }

void CString::Assign(const char* text, int length) {
  length_ = 0;
  // Without a buffer data_ is the read-only shared text, so the NUL is written only into an owned
  // one. If Append then gets no memory, the string stays empty.
  if (capacity_) data_[0] = '\0';
  Append(text, length);
}

void CString::Append(const char* text, int length) {
  if (length <= 0) return;
  // Written as a subtraction so that the sum cannot overflow int.
  if (length > (1 << 30) - length_ - 1) return;  // no text of this size is ever met; keep what we have
  const int need = length_ + length + 1;
  if (need > capacity_) {
    // Doubling for texts that grow bit by bit; a large text at once takes just its room.
    unsigned want = 2u * (unsigned)capacity_ + 16;
    // The first 5 bytes need 6 and get 16. Growing from 16 to hold 16 characters needs 17 and gets
    // 48, while 100 bytes into an empty string get exactly 101.
    if (want < (unsigned)need || want > (1u << 30)) want = (unsigned)need;
    char* grown = static_cast<char*>(realloc(capacity_ ? data_ : nullptr, (size_t)want));
    if (!grown) return;  // out of memory: the text stays as it was
    data_ = grown;
    capacity_ = (int)want;
  }
  memcpy(data_ + length_, text, (size_t)length);
  length_ += length;
  data_[length_] = '\0';
}

int CString::Find(const char* text, int start) const {
  // A start equal to the length is allowed: it points at the closing NUL, where an empty text is
  // still found.
  if (!text || start < 0 || start > length_) return -1;
  const char* hit = strstr(c_str() + start, text);
  return hit ? (int)(hit - c_str()) : -1;
}

int CString::Find(char c, int start) const {
  if (start < 0 || start > length_) return -1;
  const char* hit = strchr(c_str() + start, c);
  // strchr also matches the closing NUL, so a search for '\0' is turned into -1 here.
  return (hit && c != '\0') ? (int)(hit - c_str()) : -1;
}

CString CString::Left(int count) const {
  if (count < 0) count = 0;
  if (count > length_) count = length_;
  return CString(c_str(), count);
}

CString CString::Mid(int first) const { return Mid(first, length_); }

CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (first > length_) first = length_;
  if (count < 0) count = 0;
  // With "abcdef", first 4 and count 10, the count is cut to 2 and the result is "ef".
  if (count > length_ - first) count = length_ - first;
  return CString(c_str() + first, count);
}

int CString::Compare(const char* text) const { return CompareText(c_str(), text ? text : ""); }

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, const char* b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const char* a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

CStringArray::CStringArray() : items_(nullptr), size_(0), capacity_(0) {}
CStringArray::~CStringArray() { RemoveAll(); }

int CStringArray::Add(const char* text) {
  if (size_ == capacity_) {
    int want = capacity_ ? capacity_ * 2 : 16;
    // Raw memory with no CString in it yet: each item is copy-constructed into its new slot and
    // the old one destroyed, then the old block is freed. When no block can be had, the array is
    // unchanged.
    CString* grown = static_cast<CString*>(realloc(nullptr, sizeof(CString) * (size_t)want));
    if (!grown) return -1;
    for (int i = 0; i < size_; ++i) {
      new (&grown[i]) CString(items_[i]);
      items_[i].~CString();
    }
    free(items_);
    items_ = grown;
    capacity_ = want;
  }
  new (&items_[size_]) CString(text);
  return size_++;
}

void CStringArray::RemoveAll() {
  // Only the first size_ slots hold constructed strings; those beyond are raw memory and must not
  // be destroyed.
  for (int i = 0; i < size_; ++i) items_[i].~CString();
  free(items_);
  items_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

bool SameBytes(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool SameText(const char* a, const char* b) { return CompareText(a, b) == 0; }

void MoveDown(char* to, const char* from, size_t n) {
  // Runs upwards, so each byte is read before an overlapping move to a lower place overwrites it.
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
}

void CopyField(char* field, size_t fieldSize, const char* text) {
  if (!field || fieldSize == 0) return;
  size_t n = text ? strlen(text) : 0;
  // One byte is kept for the NUL: "abcdef" into a field of 4 becomes "abc". A null text gives an
  // empty field.
  if (n > fieldSize - 1) n = fieldSize - 1;
  if (n) memcpy(field, text, n);
  field[n] = '\0';
}
