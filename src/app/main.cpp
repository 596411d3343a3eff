#include <cstdio>

int main() {
    std::puts("numora");
    return 0;
}
