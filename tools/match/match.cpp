// Plays games between two UCI engines (being written).
int main() { return 0; }
