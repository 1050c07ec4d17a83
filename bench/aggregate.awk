# The monthly report as a user would write it in awk, for comparison with zevranto:
#   mawk -f aggregate.awk [-v cn=NAME] isdn.log.9 ... isdn.log.1 isdn.log
function value(key,    at, rest) {
  at = index($0, key)
  if (at == 0) return 0
  rest = substr($0, at + length(key))
  sub(/ .*/, "", rest)
  return rest + 0
}
function row(label, rx, tx, tt, err) {
  printf "%s%16.0f%15.0f%16.0f %7.0f %4d:%02d %6.0f\r\n", label, rx, tx, rx + tx, int((rx + tx) / 1048576 + 0.5),
         int((tt + 59) / 3600), int(((tt + 59) % 3600) / 60), err
}
BEGIN { if (cn != "") want = "\"" toupper(cn) "\"" }
index($0, "DISC=") {
  if (want != "") {
    at = index($0, "CN=")
    if (at == 0) next
    name = substr($0, at + 3)
    sub(/" .*/, "\"", name)
    if (toupper(name) != want) next
  }
  processed++
  month = substr($0, 6, 3); year = substr($0, 22, 4)
  if (prevmonth != "" && (month != prevmonth || year != prevyear)) {
    row(prevmonth " " prevyear, mrx, mtx, mtt, merr); mrx = mtx = mtt = merr = 0
    if (year != prevyear) { row("Sum " prevyear, yrx, ytx, ytt, yerr); yrx = ytx = ytt = yerr = 0 }
  }
  rx = value("RX="); tx = value("TX="); tt = value("TT="); err = value("ERR=")
  mrx += rx; mtx += tx; mtt += tt; merr += err
  yrx += rx; ytx += tx; ytt += tt; yerr += err
  prevmonth = month; prevyear = year
}
END {
  row(prevmonth " " prevyear, mrx, mtx, mtt, merr)
  row("Sum " prevyear, yrx, ytx, ytt, yerr)
  printf "\r\n%d lines read, %d lines processed\r\n", NR, processed
}
