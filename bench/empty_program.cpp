// The floor of a process: a C++ program that starts and ends.
int main() { return 0; }
