"""Reads a ZIP archive with Python's zipfile, an independent reader, and prints what it finds
as one JSON object: every entry's header fields as the central directory and the local header
give them, the SHA-256 of its content, and the archive's end records."""
import hashlib
import json
import struct
import sys
import zipfile

path = sys.argv[1]
with open(path, "rb") as f:
    raw = f.read()

out = {"entries": [], "size": len(raw)}
with zipfile.ZipFile(path) as archive:
    out["testzip"] = archive.testzip()
    out["comment"] = archive.comment.hex()
    for info in archive.infolist():
        local = raw[info.header_offset:info.header_offset + 30]
        (sig, need, flags, method, mtime, mdate, crc, csize, usize, nlen, xlen) = struct.unpack("<IHHHHHIIIHH", local)
        data = archive.read(info)
        out["entries"].append({
            "name": info.filename,
            "compress_type": info.compress_type,
            "date_time": list(info.date_time),
            "create_system": info.create_system,
            "create_version": info.create_version,
            "extract_version": info.extract_version,
            "flag_bits": info.flag_bits,
            "internal_attr": info.internal_attr,
            "external_attr": info.external_attr,
            "extra": info.extra.hex(),
            "entry_comment": info.comment.hex(),
            "crc": info.CRC,
            "file_size": info.file_size,
            "compress_size": info.compress_size,
            "header_offset": info.header_offset,
            "sha256": hashlib.sha256(data).hexdigest(),
            "local": {"signature": sig, "version_needed": need, "flags": flags, "method": method,
                      "time": mtime, "date": mdate, "crc": crc, "compressed": csize,
                      "uncompressed": usize, "name": raw[info.header_offset + 30:info.header_offset + 30 + nlen].decode("ascii"),
                      "extra_length": xlen},
        })
out["zip64_end_record"] = len(raw) >= 42 and struct.unpack("<I", raw[-42:-38])[0] == 0x07064B50
print(json.dumps(out))
