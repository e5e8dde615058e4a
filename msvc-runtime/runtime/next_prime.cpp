// Stands in for the one function of libc++'s compiled part that the library's code needs:
// std::__next_prime, with which unordered containers choose their bucket counts. The DLLs do
// not link the compiled libc++ (only the tests do), so here it is: the smallest prime that is
// at least n, by trial division (n is a bucket count, and this runs only on a rehash).
#include <cstddef>
#include <cstdlib>

namespace std {
inline namespace __1 {

size_t __next_prime(size_t n)
{
    if (n <= 2)
        return n == 0 ? 0 : 2;  // as libc++'s table of small primes answers
    if (n > 4294967291u)
        std::abort();  // no prime fits; four billion buckets cannot be allocated anyway
    for (size_t candidate = n | 1;; candidate += 2) {
        bool prime = true;
        for (size_t d = 3; d <= candidate / d; d += 2)
            if (candidate % d == 0) {
                prime = false;
                break;
            }
        if (prime)
            return candidate;
    }
}

}  // namespace __1
}  // namespace std
