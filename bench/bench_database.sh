# The database the process benchmarks run on, shared by the scripts in bench/. Source it:
#   source "$root/bench/bench_database.sh"
#   bench_workspace                         # $work (removed on exit) and $db, an empty file in it
#   build_bench_database "$program" "$db"   # the current schema and 10,000 reservations
#
# The data: ten apartments (the tenth archived, without reservations) with stored default
# guests; a whole-year price list with a rate for each; 10,000 stays of two nights spread over
# apartments 1 to 9, one after the other per apartment so no two overlap, every seventh one
# cancelled, every other one with its deposit paid, each with a saved quote and a note.
# Reservation 5000 is a live stay in Apartment 5, 2024-07-23..25, its deposit paid.

bench_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps installs it)"; exit 2; }
  done
}

bench_workspace() {
  bench_require sqlite3
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  db="$work/keyfold.sqlite"
  : > "$db"
}

build_bench_database() {
  local program="$1" file="$2"
  # The first request brings the empty file to the current schema.
  echo '{"action":"describe"}' | "$program" --assistant --database "$file" >/dev/null
  sqlite3 "$file" <<'SQL'
INSERT INTO apartments(id,name,adults,children,color,archived)
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
  SELECT i, 'Apartment ' || i, 4, 2, 'sage', i = 10 FROM n;
INSERT INTO apartment_defaults SELECT id, 2, 0 FROM apartments;
INSERT INTO pricing_periods(id,name,start_day,end_day) VALUES (1,'Year','01-01','12-31');
INSERT INTO apartment_rates(apartment_id,period_id,cents) SELECT id, 1, 9000 + 1000 * id FROM apartments;
INSERT INTO bookings(apartment_id,guest,email,phone,country,source,arrival,departure,adults,children,
                     total_cents,deposit_cents,deposit_paid,balance_paid,currency,notes,cancelled,pricing_snapshot)
  WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999),
  stay(i, apartment, arrival) AS (SELECT i, i % 9 + 1, date('2020-01-01', '+' || (i / 9 * 3) || ' days') FROM n)
  SELECT apartment, 'Guest ' || i, 'guest' || i || '@example.com', '+385 91 000 ' || i, 'HR', 'Direct',
         arrival, date(arrival, '+2 days'), 2, 0, 24000, 7200, i % 2, 0, 'EUR', 'Arrives late, key under the mat.',
         i % 7 = 0,
         '{"advancePercentBps":3000,"apartmentId":' || apartment || ',"arrival":"' || arrival || '","departure":"'
         || date(arrival, '+2 days') || '","depositCents":7200,"nights":[{"cents":12000,"date":"' || arrival
         || '","period":"Year"},{"cents":12000,"date":"' || date(arrival, '+1 day')
         || '","period":"Year"}],"totalCents":24000}'
  FROM stay;
SQL
  echo "reservations: $(sqlite3 "$file" 'SELECT count(*) FROM bookings')"
}
