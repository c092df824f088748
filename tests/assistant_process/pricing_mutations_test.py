"""Apartment and price-list changes through the operation ledger: save_apartment,
save_pricing_period, delete_pricing_period and set_advance_percentage."""

import itertools
import unittest

import support
from support import STANDARD_SEED

STALE = "Data changed or expected record missing. Read it again before retrying."
PERCENT = "percentBps must be 0–10000"


class PricingMutationsTest(support.RefusalChecks, unittest.TestCase):
    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)
        self.db.sql(STANDARD_SEED)
        self.request_ids = (f"request-{n:04d}" for n in itertools.count(1))

    def send(self, action, **keys):
        return dict(action=action, requestId=next(self.request_ids), **keys)

    def pricing(self):
        return self.db.data({"action": "list_pricing"})

    def apartment(self, apartment_id):
        return next(a for a in self.db.data({"action": "list_apartments"}) if a["id"] == apartment_id)

    def test_save_apartment(self):
        new = {"name": " Loft ", "adults": 3, "children": 1, "color": "lavender", "archived": False}
        answer = self.db.data(self.send("save_apartment", apartment=new))
        self.assertEqual(answer, {"id": 4})
        self.assertEqual(self.apartment(4), {"adults": 3, "archived": False, "children": 1, "color": "lavender",
                                             "defaultAdults": 2, "defaultChildren": 0, "id": 4, "name": "Loft"})

        # A change is guarded by the apartment as list_apartments gave it.
        expected = self.apartment(1)
        edit = dict(expected, name="Sea View Deluxe", defaultAdults=3)
        self.assertEqual(self.db.data(self.send("save_apartment", apartment=edit, expected=expected)), {"id": 1})
        self.assertEqual(self.apartment(1), edit)
        for stale in [expected, dict(edit, adults=5), dict(edit, defaultAdults=2), dict(edit, archived=True),
                      dict(edit, adults=4.0), None]:
            with self.subTest(stale=stale):
                self.refused(self.send("save_apartment", apartment=edit, expected=stale), STALE)
        self.refused(self.send("save_apartment", apartment=dict(edit, id=99), expected=edit), "Apartment not found")
        self.refused(self.send("save_apartment", apartment=dict(edit, id=99)), "Apartment not found")

        # The store's own checks and messages.
        current = self.apartment(1)
        cases = [
            (dict(current, name="garden nook"), "An apartment with this name already exists."),
            (dict(current, color="red"), "Choose one of the available apartment colors."),
            (dict(current, adults=101), "Capacity must be 1–100 adults and 0–100 children."),
            (dict(current, defaultAdults=9), "Default guest counts must fit apartment capacity."),
        ]
        for apartment, message in cases:
            with self.subTest(message=message):
                self.refused(self.send("save_apartment", apartment=apartment, expected=current), message)

    def test_save_apartment_reads_the_record_first(self):
        self.refused(self.send("save_apartment", expected={}), "invalid type: null, expected struct Apartment")
        self.refused(self.send("save_apartment", apartment={"name": "X", "adults": "2", "children": 0, "color": "sage",
                                                            "archived": False}),
                     'invalid type: string "2", expected i64')
        self.assertEqual(self.db.rows("SELECT count(*) FROM apartments")[0][0], 3)

    def test_archived_apartment_is_restored_by_saving_it(self):
        self.db.sql("UPDATE apartments SET archived=1 WHERE id=3")
        expected = self.apartment(3)
        self.assertTrue(expected["archived"])
        self.db.data(self.send("save_apartment", apartment=dict(expected, archived=False), expected=expected))
        self.assertFalse(self.apartment(3)["archived"])

    def test_save_pricing_period(self):
        self.db.sql("UPDATE pricing_periods SET end_day='05-31'")
        period = {"name": "Summer", "startDay": "06-01", "endDay": "08-31"}
        # Every price-list change needs the caller's copy of the whole list, a new period too.
        self.refused(self.send("save_pricing_period", period=period, rates=[]), STALE)
        expected = self.pricing()
        rates = [{"apartmentId": 1, "periodId": 77, "cents": 15000}, [2, 0, 9000]]
        self.assertEqual(self.db.data(self.send("save_pricing_period", period=period, rates=rates,
                                                expected=expected)), {"id": 2})
        pricing = self.pricing()
        self.assertEqual(pricing["periods"], expected["periods"] + [dict(period, id=2)])
        self.assertEqual(sorted((r["apartmentId"], r["cents"]) for r in pricing["rates"] if r["periodId"] == 2),
                         [(1, 15000), (2, 9000)])
        # The same request against the old list is stale now.
        self.refused(self.send("save_pricing_period", period=period, rates=rates, expected=expected), STALE)

        expected = self.pricing()
        self.refused(self.send("save_pricing_period", period={"name": "Late", "startDay": "08-31",
                                                              "endDay": "09-30"}, rates=[], expected=expected),
                     "Period overlaps Summer on 08-31.")
        self.refused(self.send("save_pricing_period", period=dict(period, startDay="6-01"), rates=[],
                               expected=expected), "Use MM-DD dates.")
        self.refused(self.send("save_pricing_period", period={"id": 9, "name": "November", "startDay": "11-01",
                                                              "endDay": "11-30"}, rates=[], expected=expected),
                     "Period no longer exists.")
        self.refused(self.send("save_pricing_period", period=dict(period, name=" "), rates=[], expected=expected),
                     "Enter a period name (1–100 characters).")
        # Without rates the request fails in the record reader and stores nothing, not even the period.
        self.refused(self.send("save_pricing_period", period={"name": "Autumn", "startDay": "09-01", "endDay": "10-31"},
                               expected=expected), "invalid type: null, expected a sequence")
        self.refused(self.send("save_pricing_period", rates=[], expected=expected),
                     "invalid type: null, expected struct Period")
        self.assertEqual(self.pricing(), expected)
        self.assertEqual(self.db.data(self.send("save_pricing_period", period=dict(period, id=2, name="High"),
                                                rates=[], expected=expected)), {"id": 2})
        pricing = self.pricing()
        self.assertEqual([r for r in pricing["rates"] if r["periodId"] == 2], [])
        self.assertEqual(pricing["periods"][1]["name"], "High")

    def test_delete_pricing_period_keeps_saved_quotes(self):
        booking = self.db.data({"action": "create_booking", "booking": {
            "requestId": "create-0001", "apartmentId": 1, "guest": "Ana Horvat", "email": "",
            "arrival": "2025-07-01", "departure": "2025-07-04"}})["booking"]
        saved = self.db.rows("SELECT * FROM bookings")
        expected = self.pricing()
        self.refused(self.send("delete_pricing_period", expected=dict(expected, advance_percent_bps=3001)), STALE)
        self.refused(self.send("delete_pricing_period", expected=expected), "Missing id")
        self.refused(self.send("delete_pricing_period", expected=expected, id=99), "Period not found")
        self.assertEqual(self.db.data(self.send("delete_pricing_period", expected=expected, id=1)),
                         {"deleted": True, "historicalPricesPreserved": True})
        self.assertEqual(self.pricing(), {"advance_percent_bps": 3000, "periods": [], "rates": []})
        self.assertEqual(self.db.rows("SELECT * FROM bookings"), saved)
        self.assertEqual(self.db.data({"action": "get_booking", "id": booking["id"]}), booking)

    def test_set_advance_percentage(self):
        for value, message in [(10001, PERCENT), (-1, PERCENT), (3000.0, PERCENT), ("3000", PERCENT),
                               (None, PERCENT), (0, None), (10000, None)]:
            with self.subTest(value=value):
                request = self.send("set_advance_percentage", expected=self.pricing(), percentBps=value)
                if message:
                    self.refused(request, message)
                else:
                    self.assertEqual(self.db.data(request), {"percentBps": value})
                    self.assertEqual(self.pricing()["advance_percent_bps"], value)
        self.refused(self.send("set_advance_percentage", expected=self.pricing()), PERCENT)
        self.refused(self.send("set_advance_percentage", percentBps=5000), STALE)

    def test_a_window_change_makes_every_pricing_change_stale(self):
        expected = self.pricing()
        window = self.db.window()
        try:
            saved = window.call("advance_save", {"percentBps": 2500})
            self.assertTrue(saved["ok"], saved)
        finally:
            window.close()
        for request in [self.send("set_advance_percentage", expected=expected, percentBps=2000),
                        self.send("delete_pricing_period", expected=expected, id=1),
                        self.send("save_pricing_period", expected=expected, rates=[],
                                  period={"name": "Spring", "startDay": "03-01", "endDay": "03-31"})]:
            with self.subTest(action=request["action"]):
                self.refused(request, STALE)
        self.assertEqual(self.db.data(self.send("set_advance_percentage", expected=self.pricing(), percentBps=2000)),
                         {"percentBps": 2000})


if __name__ == "__main__":
    unittest.main()
