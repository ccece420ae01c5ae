/* Gives address 1 twice, with values 2 and 3, in one table. */
char rf_config[][2] = {{1, 2}, {1, 3}};
