"""complete_document at the PDF size limit: requests of megabytes, kept apart from the others."""

import unittest

from issued_documents_test import INVALID_PDF, PDF_LIMIT, DocumentsFixture, b64, pdf_of
from support import document_token


class DocumentSizeLimitTest(DocumentsFixture):
    def test_the_limit_is_ten_million_bytes(self):
        view = self.db.data(self.prepare("voucher"))
        self.refused(self.complete(view, pdf_of(PDF_LIMIT + 1)), INVALID_PDF)
        largest = pdf_of(PDF_LIMIT, b"\xff")
        completed = self.db.data(self.complete(view, largest))
        stored_text, stored_pdf = self.stored(view["id"])
        self.assertEqual(stored_pdf, largest)
        self.assertEqual(completed["token"], document_token(stored_text, largest))
        # Its Base64 text, a third longer, still fits the request limit.
        self.assertLess(len(b64(largest)) + 1000, 16 * 1024 * 1024)


if __name__ == "__main__":
    unittest.main()
