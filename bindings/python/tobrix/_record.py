"""Records of a run: dicts whose keys are also attributes."""


class Record(dict):
    """A dict with the fields of tobrix-run's JSON document; ``r.block`` is ``r["block"]``.

    ``class`` is a Python keyword: read it as ``r["class"]`` or ``r.class_``.
    """

    __slots__ = ()

    def __getattr__(self, name):
        key = "class" if name == "class_" else name
        try:
            return self[key]
        except KeyError:
            raise AttributeError(name) from None

    def __dir__(self):
        return list(super().__dir__()) + [k for k in self if k.isidentifier()]


class WarningRecord(Record):
    """A warning: the fields of tobrix-run's JSON warning, and ``components``, the IDs its pair
    names in order (``("H2O", "NA+", "CL-")`` for H2O / (NA+ CL-))."""

    __slots__ = ()

    @property
    def components(self):
        return tuple(c for side in self["sides"] for c in side)
