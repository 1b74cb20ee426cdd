/*
 * What the fuzz targets share: a check that stops the run with the rule it
 * found broken, and a reader of the fuzzer's input as a stream of small
 * choices (numbers in a range and byte strings, zeros once it is used up).
 */

#ifndef RANQUIL_FUZZ_INPUT_H
#define RANQUIL_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

/* Ends the run (the fuzzer keeps the input) when a rule does not hold. */
inline void Require(bool condition, const char *rule)
{
    if (!condition)
    {
        std::fprintf(stderr, "broken: %s\n", rule);
        std::abort();
    }
}

class FuzzInput
{
  public:
    FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size)
    {
    }

    bool Empty() const
    {
        return pos_ >= size_;
    }

    uint8_t Byte()
    {
        return pos_ < size_ ? data_[pos_++] : 0;
    }

    /* A number from 0 to limit - 1 (0 for a limit of 0). */
    size_t Below(size_t limit)
    {
        if (limit == 0)
            return 0;
        size_t value = Byte();
        if (limit > 256)
            value = value << 8 | Byte();
        return value % limit;
    }

    /* A string of up to maxLength bytes, its length first. */
    std::string Text(size_t maxLength)
    {
        size_t length = Below(maxLength + 1);
        std::string text;
        while (text.size() < length && !Empty())
            text += static_cast<char>(Byte());
        return text;
    }

  private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

#endif
