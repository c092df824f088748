"""Reservation changes through the operation ledger: update_reservation (with and without
repricing), cancel_reservation, reactivate_reservation and set_payment_status."""

import itertools
import json
import unittest

import support
from support import STANDARD_SEED

STALE = "Data changed or expected record missing. Read it again before retrying."
PAID = ("Changing amounts also changes the amounts represented by paid flags. Review payments and "
        "explicitly acknowledge this change.")
BOTH = "Choose recalculation or explicit amounts, not both"
INVOICE = "An issued invoice exists and remains unchanged. Review whether an invoice correction is needed."
PAYMENT = "Payment changes must be depositPaid/balancePaid booleans"
NIGHT = '{{"date":"2025-07-0{}","period":"Year","cents":10000}}'
SNAPSHOT = ('{"advancePercentBps":3000,"depositCents":9000,"apartmentId":1,"arrival":"2025-07-01",'
            '"departure":"2025-07-04","totalCents":30000,"nights":[' + ",".join(NIGHT.format(d) for d in (1, 2, 3))
            + ']}')


class ReservationMutationsTest(support.RefusalChecks, unittest.TestCase):
    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)
        self.db.sql(STANDARD_SEED)
        self.request_ids = (f"request-{n:04d}" for n in itertools.count(1))
        self.id = self.create("Ana Horvat", "2025-07-01", "2025-07-04")["id"]

    def create(self, guest, arrival, departure, apartment=1):
        return self.db.data({"action": "create_booking", "booking": {
            "requestId": next(self.request_ids), "apartmentId": apartment, "guest": guest,
            "email": "guest@example.com", "arrival": arrival, "departure": departure}})["booking"]

    def current(self, booking_id=None):
        return self.db.data({"action": "get_booking", "id": booking_id or self.id})

    def request(self, action, booking_id=None, **keys):
        request = {"action": action, "requestId": next(self.request_ids), "id": booking_id or self.id,
                   "expected": self.current(booking_id)}
        request.update(keys)
        return request

    def changed(self, action, booking_id=None, **keys):
        answer = self.db.data(self.request(action, booking_id, **keys))
        self.assertEqual(answer, {"booking": self.current(booking_id), "warnings": []})
        return answer["booking"]

    def stored_snapshot(self, booking_id=None):
        return self.db.rows("SELECT pricing_snapshot FROM bookings WHERE id=?", (booking_id or self.id,))[0][0]

    def test_update_answers_the_stored_reservation(self):
        before = self.current()
        request = self.request("update_reservation", changes={
            "guest": "  Ana Novak ", "email": "", "phone": "+385 1", "notes": "Cot", "adults": 3, "children": 1})
        code, out, err = self.db.send(request)
        self.assertEqual((code, err), (0, b""))
        booking = dict(before, guest="Ana Novak", email="", phone="+385 1", notes="Cot", adults=3, children=1)
        self.assertEqual(out, ('{"data":' + support.compact({"booking": booking, "warnings": []})
                               + ',"ok":true}\n').encode())
        self.assertEqual(self.current(), booking)
        # An empty change stores the reservation as it was; expected may list its keys in any order.
        expected = dict(reversed(list(self.current().items())))
        self.assertEqual(self.db.data(dict(self.request("update_reservation", changes={}), expected=expected)),
                         {"booking": booking, "warnings": []})

    def test_common_checks_come_first_in_order(self):
        stored = self.current()
        base = self.request("update_reservation", changes={"cancelled": True})
        cases = [
            (dict(base, id="1"), "Missing id"),
            (dict(base, id=1.0), "Missing id"),
            (dict(base, id=999), "Reservation not found"),
            ({k: v for k, v in base.items() if k != "expected"}, STALE),
            (dict(base, expected=None), STALE),
            (dict(base, expected=dict(stored, totalCents=30000.0)), STALE),
            (dict(base, expected=dict(stored, notes="older")), STALE),
            (dict(base, expected={k: v for k, v in stored.items() if k != "pricingSnapshot"}), STALE),
            ({k: v for k, v in base.items() if k != "changes"}, "Missing changes"),
            (dict(base, changes=[]), "Missing changes"),
            (dict(base, changes={"guest": "X", "id": 5, "cancelled": True}), "Unsupported booking field: cancelled"),
            (dict(base, changes={"pricingSnapshot": None}), "Unsupported booking field: pricingSnapshot"),
            (dict(base, changes={"depositPaid": True}), "Unsupported booking field: depositPaid"),
        ]
        for request, message in cases:
            with self.subTest(message=message, request=str(request)[:90]):
                self.refused(request, message)
        self.assertEqual(self.db.rows("SELECT count(*) FROM assistant_operations")[0][0], 0)

    def test_update_error_table(self):
        quote_message = self.db.error({"action": "quote", "apartmentId": 3, "arrival": "2025-07-01",
                                       "departure": "2025-07-04"})
        date_message = self.db.error({"action": "quote", "apartmentId": 1, "arrival": "2025-02-30",
                                      "departure": "2025-07-04"})
        cases = [
            ({"changes": {"totalCents": 30000}, "recalculate": True}, BOTH),
            ({"changes": {"depositCents": None}, "recalculate": True}, BOTH),
            ({"changes": {"apartmentId": "2"}, "recalculate": True}, "Invalid apartment"),
            ({"changes": {"apartmentId": 3}, "recalculate": True}, quote_message),
            ({"changes": {"arrival": 20250701}, "recalculate": True}, "Missing arrival"),
            ({"changes": {"departure": None}, "recalculate": True}, "Missing departure"),
            ({"changes": {"arrival": "2025-02-30"}, "recalculate": True}, date_message),
            ({"changes": {"departure": "2035-08-01"}, "recalculate": True}, "Choose a stay of 1–3660 nights."),
            ({"changes": {"email": " guest@example.com"}}, "Invalid email"),
            ({"changes": {"email": "guest.example.com"}}, "Invalid email"),
            ({"changes": {"email": "guest@exa\u00a0mple.com"}}, "Invalid email"),
            ({"changes": {"adults": 5}}, "This apartment allows up to 4 adults and 2 children."),
            ({"changes": {"guest": "   "}}, "Enter a guest name between 1 and 200 characters."),
            ({"changes": {"depositCents": 40000}}, "Enter a valid total and a deposit no greater than the total."),
            ({"changes": {"apartmentId": 99}}, "Choose an existing apartment."),
            ({"changes": {"departure": "2025-07-01"}}, "Departure must be after arrival."),
        ]
        for keys, message in cases:
            with self.subTest(keys=keys):
                self.refused(self.request("update_reservation", **keys), message)

    def test_wrong_types_fail_with_the_json_readers_message_after_the_paid_flag_rule(self):
        self.changed("set_payment_status", changes={"depositPaid": True})
        # The paid-flag rule comes first, the record reader next, the e-mail test last.
        self.refused(self.request("update_reservation", changes={"adults": "2", "totalCents": 1}), PAID)
        self.refused(self.request("update_reservation", changes={"adults": "2", "email": "x"}),
                     'invalid type: string "2", expected i64')
        self.refused(self.request("update_reservation", changes={"guest": None}), "invalid type: null, expected a string")
        self.refused(self.request("update_reservation", changes={"children": 1.0}),
                     "invalid type: floating point `1.0`, expected i64")

    def test_repricing(self):
        booking = self.changed("update_reservation", changes={"departure": "2025-07-06", "notes": "longer"},
                               recalculate=True)
        self.assertEqual((booking["totalCents"], booking["depositCents"]), (50000, 15000))
        snapshot = ('{"advancePercentBps":3000,"depositCents":15000,"apartmentId":1,"arrival":"2025-07-01",'
                    '"departure":"2025-07-06","totalCents":50000,"nights":['
                    + ",".join(NIGHT.format(d) for d in (1, 2, 3, 4, 5)) + ']}')
        self.assertEqual(booking["pricingSnapshot"], snapshot)
        self.assertEqual(self.stored_snapshot(), snapshot)
        # Moved to apartment 2 (8000 a night, one adult) and repriced there.
        booking = self.changed("update_reservation", changes={"apartmentId": 2, "adults": 1}, recalculate=True)
        self.assertEqual((booking["totalCents"], booking["depositCents"]), (40000, 12000))
        self.assertIn('"apartmentId":2,', booking["pricingSnapshot"])
        # The text "true" is no repricing: a changed stay then drops the saved quote.
        booking = self.changed("update_reservation", changes={"departure": "2025-07-05"}, recalculate="true")
        self.assertEqual((booking["totalCents"], booking["pricingSnapshot"]), (40000, None))

    def test_saved_quote_without_repricing(self):
        # The same arrival again keeps the quote.
        self.assertEqual(self.changed("update_reservation", changes={"arrival": "2025-07-01"})["pricingSnapshot"],
                         SNAPSHOT)
        # A manual deposit keeps the nights and the total, drops the advance policy; keys in byte order.
        booking = self.changed("update_reservation", changes={"depositCents": 5000})
        manual = ('{"apartmentId":1,"arrival":"2025-07-01","departure":"2025-07-04","nights":['
                  + ",".join('{{"cents":10000,"date":"2025-07-0{}","period":"Year"}}'.format(d) for d in (1, 2, 3))
                  + '],"totalCents":30000}')
        self.assertEqual((booking["depositCents"], booking["pricingSnapshot"]), (5000, manual))
        self.assertEqual(self.stored_snapshot(), manual)
        # A manual total drops the quote.
        booking = self.changed("update_reservation", changes={"totalCents": 32000})
        self.assertEqual((booking["totalCents"], booking["pricingSnapshot"]), (32000, None))

        other = self.create("Ivo Kovač", "2025-08-01", "2025-08-03")["id"]
        booking = self.changed("update_reservation", other, changes={"departure": "2025-08-04"})
        self.assertEqual((booking["totalCents"], booking["pricingSnapshot"]), (20000, None))

    def test_a_saved_quote_in_array_form(self):
        nights = ",".join('["2025-07-0{}","Year",10000]'.format(d) for d in (1, 2, 3))
        array_form = '[3000,9000,1,"2025-07-01","2025-07-04",30000,[' + nights + ']]'
        self.db.sql("UPDATE bookings SET pricing_snapshot=?", (array_form,))
        self.refused(self.request("update_reservation", changes={"depositCents": 5000}), "Invalid pricing snapshot")
        self.assertEqual(self.changed("update_reservation", changes={"notes": "kept"})["pricingSnapshot"], array_form)

    def test_paid_flags_need_an_acknowledgement_for_changed_amounts(self):
        self.changed("update_reservation", changes={"guest": "Unpaid Guest", "totalCents": 31000})
        self.changed("set_payment_status", changes={"depositPaid": True})
        self.changed("update_reservation", changes={"guest": "Paid Guest"})
        self.refused(self.request("update_reservation", changes={"totalCents": 32000}), PAID)
        self.refused(self.request("update_reservation", changes={"departure": "2025-07-05"}, recalculate=True), PAID)
        self.refused(self.request("update_reservation", changes={"totalCents": 32000},
                                  acknowledgePaidAmountChange="true"), PAID)
        # An amount written again with its own value is no change.
        self.changed("update_reservation", changes={"totalCents": 31000, "depositCents": 9000})
        booking = self.changed("update_reservation", changes={"departure": "2025-07-05"}, recalculate=True,
                               acknowledgePaidAmountChange=True)
        self.assertEqual((booking["totalCents"], booking["depositCents"], booking["depositPaid"]), (40000, 12000, True))
        self.changed("set_payment_status", changes={"depositPaid": False, "balancePaid": True})
        self.refused(self.request("update_reservation", changes={"depositCents": 1}), PAID)

    def test_cancel_and_reactivate(self):
        self.assertTrue(self.changed("cancel_reservation")["cancelled"])
        self.assertTrue(self.changed("cancel_reservation")["cancelled"])
        # A cancelled reservation is edited as a live one, and stays cancelled.
        booking = self.changed("update_reservation", changes={"notes": "cancelled by phone"})
        self.assertTrue(booking["cancelled"])
        self.assertTrue(self.changed("set_payment_status", changes={"balancePaid": True})["cancelled"])
        overlapping = self.create("Ivo Kovač", "2025-07-03", "2025-07-05")
        self.refused(self.request("reactivate_reservation"), "These dates overlap the reservation for Ivo Kovač.")
        self.changed("cancel_reservation", overlapping["id"])
        self.assertFalse(self.changed("reactivate_reservation")["cancelled"])

    def test_archived_apartment(self):
        self.changed("cancel_reservation")
        live = self.create("Ivo Kovač", "2025-08-01", "2025-08-03")["id"]
        self.db.sql("UPDATE apartments SET archived=1 WHERE id=1")
        self.refused(self.request("reactivate_reservation"),
                     "Restore this apartment before adding or reactivating a reservation.")
        # Its reservations stay editable and may be cancelled.
        self.changed("update_reservation", live, changes={"notes": "archived apartment"})
        self.changed("cancel_reservation", live)

    def test_set_payment_status(self):
        cases = [
            ({}, "Supply depositPaid and/or balancePaid"),
            (None, "Missing changes"),
            ("depositPaid", "Missing changes"),
            ({"depositPaid": "yes"}, PAYMENT),
            ({"depositPaid": 1}, PAYMENT),
            ({"cancelled": True}, PAYMENT),
            ({"balancePaid": True, "cancelled": False}, PAYMENT),
        ]
        for changes, message in cases:
            with self.subTest(changes=changes):
                self.refused(self.request("set_payment_status", changes=changes), message)
        self.refused(dict(self.request("set_payment_status", changes={}), expected={}), STALE)
        booking = self.changed("set_payment_status", changes={"depositPaid": True, "balancePaid": True})
        self.assertEqual((booking["depositPaid"], booking["balancePaid"]), (True, True))
        self.changed("set_payment_status", changes={"balancePaid": True})

    def test_a_stored_email_that_fails_the_rule(self):
        self.db.sql("UPDATE bookings SET email='not an address'")
        for action, keys in [("cancel_reservation", {}), ("reactivate_reservation", {}),
                             ("set_payment_status", {"changes": {"depositPaid": True}}),
                             ("update_reservation", {"changes": {"notes": "x"}})]:
            with self.subTest(action=action):
                self.refused(self.request(action, **keys), "Invalid email")
        self.assertEqual(self.changed("update_reservation", changes={"email": "ana@example.com"})["email"],
                         "ana@example.com")

    def test_an_issued_invoice_adds_the_warning(self):
        window = self.db.window()
        try:
            prepared = window.call("document_prepare", {"bookingId": self.id, "kind": "voucher", "snapshot": "{}"})
            self.assertTrue(prepared["ok"], prepared)
            self.changed("update_reservation", changes={"notes": "voucher only"})
            prepared = window.call("document_prepare", {"bookingId": self.id, "kind": "invoice", "snapshot": "{}"})
            self.assertTrue(prepared["ok"], prepared)
        finally:
            window.close()
        for action, keys in [("cancel_reservation", {}), ("update_reservation", {"changes": {}}),
                             ("set_payment_status", {"changes": {"depositPaid": True}}),
                             ("reactivate_reservation", {})]:
            with self.subTest(action=action):
                answer = self.db.data(self.request(action, **keys))
                self.assertEqual(answer, {"booking": self.current(), "warnings": [INVOICE]})


if __name__ == "__main__":
    unittest.main()
