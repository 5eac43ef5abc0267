// The evaluation format and the x87 primitives.
// Every expression of the program is evaluated in `Extended`: the x87 format
// with a 64-bit significand and a 15-bit exponent. Results are rounded to the
// variable's kind only when stored. The primitives below are the x87
// instructions themselves, so that results match the floating unit bit for bit
// (the C library's long double functions may take other routes).
#pragma once

#include <cfloat>
#include <cstdint>

namespace dovrelt {

using Extended = long double;
static_assert(LDBL_MANT_DIG == 64, "the evaluation format needs the x87 64-bit significand");
static_assert(sizeof(float) == 4 && sizeof(double) == 8);

// x87 status word exception bits.
inline constexpr uint16_t kX87Invalid = 0x0001;
inline constexpr uint16_t kX87Denormal = 0x0002;
inline constexpr uint16_t kX87ZeroDivide = 0x0004;
inline constexpr uint16_t kX87Overflow = 0x0008;
inline constexpr uint16_t kX87Underflow = 0x0010;
inline constexpr uint16_t kX87Inexact = 0x0020;

// Start state: all exceptions masked, 64-bit precision, round to nearest even.
inline constexpr uint16_t kX87StartControlWord = 0x037F;

// Puts the floating unit into its start state and clears its flags.
// Start-up calls it, and so does every raise of a runtime error.
inline void ResetFloatUnit() {
  uint16_t cw = kX87StartControlWord;
  asm volatile("fnclex\n\tfldcw %0" : : "m"(cw));
  uint32_t mxcsr = 0x1F80;  // SSE side: masked, nearest, flags clear
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}

// Reads the accumulated exception flags of both the x87 unit and the SSE
// unit (the compiler may use the latter for conversions) and clears them.
// The result uses the x87 bit layout; the SSE flags share it.
inline uint16_t ReadAndClearFloatFlags() {
  uint16_t sw;
  asm volatile("fnstsw %0" : "=am"(sw));
  asm volatile("fnclex");
  uint32_t mxcsr;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  if (mxcsr & 0x3Fu) {  // ldmxcsr is slow: only when there is something to clear
    uint32_t cleared = mxcsr & ~0x3Fu;
    asm volatile("ldmxcsr %0" : : "m"(cleared));
  }
  return static_cast<uint16_t>((sw | mxcsr) & 0x3F);
}

// The same flags as `ReadAndClearFloatFlags`, left as they are.
inline uint16_t PeekFloatFlags() {
  uint16_t sw;
  asm volatile("fnstsw %0" : "=am"(sw));
  uint32_t mxcsr;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  return static_cast<uint16_t>((sw | mxcsr) & 0x3F);
}

inline uint16_t ReadFloatControlWord() {
  uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

// ---- x87 instructions -----------------------------------------------------

inline Extended X87Sqrt(Extended x) {
  asm("fsqrt" : "+t"(x));
  return x;
}

// fsin/fcos are defined for |x| < 2^63; the program's angles are tiny.
inline Extended X87Sin(Extended x) {
  asm("fsin" : "+t"(x));
  return x;
}

inline Extended X87Cos(Extended x) {
  asm("fcos" : "+t"(x));
  return x;
}

// Arctangent of one argument: fpatan of (x, 1), result in -pi/2..pi/2.
inline Extended X87Atan(Extended x) {
  Extended r;
  asm("fld1\n\tfpatan" : "=t"(r) : "0"(x));
  return r;
}

// y * log2(x)
inline Extended X87Yl2x(Extended x, Extended y) {
  Extended r;
  asm("fyl2x" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
  return r;
}

// 2^x - 1 for -1 <= x <= 1
inline Extended X87F2xm1(Extended x) {
  asm("f2xm1" : "+t"(x));
  return x;
}

// x * 2^trunc(n)
inline Extended X87Scale(Extended x, Extended n) {
  Extended r;
  asm("fscale" : "=t"(r) : "0"(x), "u"(n));
  return r;
}

// Round to an integral value with the current rounding mode (nearest even).
inline Extended X87RoundInt(Extended x) {
  asm("frndint" : "+t"(x));
  return x;
}

}  // namespace dovrelt
