// Entry points of the vector proxies of numbers, truth values and vectors of numbers.

#include "tovBindingTypes.h"
#include "tovVectorProxyExports.h"

// Numbers cross as themselves (bool and size_t as unsigned 32-bit values); getitem reads the value.
TOVB_VECTOR_PROXY(IntArr, int, int, int)
TOVB_VECTOR_SEARCH(IntArr, int, int)
TOVB_VECTOR_PROXY(UIntArr, unsigned int, unsigned int, unsigned int)
TOVB_VECTOR_SEARCH(UIntArr, unsigned int, unsigned int)
TOVB_VECTOR_PROXY(UCharArr, unsigned char, unsigned char, unsigned char)
TOVB_VECTOR_SEARCH(UCharArr, unsigned char, unsigned char)
TOVB_VECTOR_PROXY(SizeTArr, size_t, size_t, size_t)
TOVB_VECTOR_PROXY(DoubleArr, double, double, double)
TOVB_VECTOR_SEARCH(DoubleArr, double, double)
TOVB_VECTOR_PROXY(FloatArr, float, float, float)
TOVB_VECTOR_SEARCH(FloatArr, float, float)
TOVB_VECTOR_PROXY(BoolArr, bool, bool, bool)
TOVB_VECTOR_SEARCH(BoolArr, bool, bool)

// Inner vectors cross as handles of UIntArr / DoubleArr; getitem hands out the inner vector itself.
TOVB_VECTOR_PROXY(ArrUIntArr, std::vector<unsigned int>, const std::vector<unsigned int>&,
                  const std::vector<unsigned int>&)
TOVB_VECTOR_PROXY(ArrDoubleArr, std::vector<double>, const std::vector<double>&, const std::vector<double>&)
