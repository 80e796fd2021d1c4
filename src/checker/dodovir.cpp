// dodovir: for now it only starts and ends; its window and work follow.
int main() { return 0; }
