# The same 39 tests per line as the scan, in one plain pass: the 38 phrases and the record marker.
BEGIN {
  RS = "\r\n"
  n = split("at 0 baud|at 1200|at 2400|at 4800|at 9600|at 12000|at 14400|at 16800|at 19200|" \
            "at 21600|at 24000|at 26400|at 28800|at 38400|at 57600|Exceeded log on|Downloaded|" \
            "Entered message|Executed door|NEW USER added|Read Bulletin|Requested chat|" \
            "Loss of carrier|Uploaded file|Incorrect password|Keyboard input|baud on Node 1|" \
            "baud on Node 2|baud on Node 3|baud on Node 4|baud on Node 5|" \
            "previously locked out or deleted|Read Door Bulletin|bad file|Call 1 for the Day.|" \
            "ASCII graphics mode|ANSI graphics mode|RIPScrip graphics mode", phrase, "|")
}
{
  if (index($0, "logged off at")) {
    tail = substr($0, length($0) - 14)
    end_date = substr(tail, 1, 8)
    if (start_date == "") start_date = end_date
    hour[substr($0, length($0) - 5, 2) + 0]++
  }
  printf "Reading Data From:  \r\n%s\r\n", end_date
  for (i = 1; i <= n; i++) if (index($0, phrase[i])) count[i]++
}
END {
  for (i = 1; i <= n; i++) printf "%s: %d\n", phrase[i], count[i] > "/dev/stderr"
}
