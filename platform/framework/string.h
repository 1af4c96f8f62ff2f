// The framework's string and string array: only what the module uses.
#pragma once

#include <cstddef>

class CString {
 public:
  CString();
  CString(const char* text);
  CString(const char* text, int length);
  CString(const CString& other);
  ~CString();

  CString& operator=(const CString& other);
  // The first `length` bytes of a text that does not lie in this string's own buffer.
  void Assign(const char* text, int length);
  CString& operator=(const char* text);
  CString& operator+=(const CString& other);
  CString& operator+=(const char* text);
  CString& operator+=(char c);

  int GetLength() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }
  void Empty();
  operator const char*() const { return data_; }
  const char* c_str() const { return data_; }
  char operator[](int index) const { return (index >= 0 && index < length_) ? data_[index] : '\0'; }

  // Position of the first occurrence of text at or after start, or -1. An empty text is found at start.
  int Find(const char* text, int start = 0) const;
  int Find(char c, int start = 0) const;
  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  // strcmp's sign: exact, case-sensitive.
  int Compare(const char* text) const;

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, const char* b);
  friend CString operator+(const char* a, const CString& b);
  friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
  friend bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
  friend bool operator!=(const CString& a, const char* b) { return a.Compare(b) != 0; }
  friend bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }

 private:
  void Append(const char* text, int length);

  // Never null: with no buffer of its own (capacity_ 0) it points to one shared, read-only
  // empty text, so reading it needs no check.
  char* data_;
  int length_;
  int capacity_;
};

class CStringArray {
 public:
  CStringArray();
  ~CStringArray();
  CStringArray(const CStringArray&) = delete;
  CStringArray& operator=(const CStringArray&) = delete;

  int GetSize() const { return size_; }
  // Appends a copy; returns its index, or -1 when no memory could be had.
  int Add(const char* text);
  const CString& GetAt(int index) const { return items_[index]; }
  const CString& operator[](int index) const { return items_[index]; }
  void RemoveAll();

 private:
  CString* items_;
  int size_;
  int capacity_;
};

// Byte loops of the module's own, so that it needs no memcmp, memmove or strcmp import:
// whether the first n bytes are alike, whether two texts are the same (exact, case-
// sensitive), and n bytes moved to a lower place (the two may overlap).
bool SameBytes(const char* a, const char* b, size_t n);
bool SameText(const char* a, const char* b);
void MoveDown(char* to, const char* from, size_t n);

// Copies text into a fixed-width field, cut to the field; the field is always NUL-terminated.
void CopyField(char* field, size_t fieldSize, const char* text);
template <size_t N>
inline void CopyField(char (&field)[N], const char* text) {
  CopyField(field, N, text);
}
