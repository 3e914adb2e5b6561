# Sourced by the bench scripts. best_of COMMAND...: runs the command `runs`
# times (a variable of the sourcing script) and prints the output whose first
# field, a number of seconds, is the smallest.
best_of() {
  local best="" result
  for _ in $(seq "$runs"); do
    result=$("$@")
    if [ -z "$best" ] || awk -v a="$result" -v b="$best" 'BEGIN { split(a, x, " "); split(b, y, " "); exit !(x[1] < y[1]) }'; then
      best=$result
    fi
  done
  echo "$best"
}
