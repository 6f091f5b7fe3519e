// vlmxp32.so: the transport's entry points WrapXPProviderInit (provider.cpp) and
// WrapXPServiceEntry (service_entry.cpp) come from the provider's library linked whole.
